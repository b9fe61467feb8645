// JSON strings from arbitrary bytes.
#include "json_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vt {
namespace {

// Runs AppendJsonString over a table of byte strings, each paired with the exact JSON text it must
// yield. One parameterised test body appends to a string that already holds text and compares the
// whole result, so lost earlier content shows up as well as a wrong escape. The table covers
// escapes, valid UTF-8 at its range limits, and malformed input.
struct EscapeCase {
  const char* name;
  // A std::string rather than a char pointer, so that a case can hold a zero byte.
  std::string bytes;
  // Includes the surrounding quotes, which the function writes itself.
  std::string json;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class JsonStringTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringTest, EscapesAsJsonRequires) {
  std::string out = "x";  // appended to, not replaced
  AppendJsonString(out, GetParam().bytes);
  EXPECT_EQ(out, "x" + GetParam().json);
}

// U+FFFD in UTF-8. It is expected once per rejected byte, not once per bad sequence: E2 82 before
// "z" gives two of them, then "z".
const std::string kFffd = "\xEF\xBF\xBD";

// Neighbouring values fix the limits: ED 9F BF (U+D7FF) is kept while ED A0 80 (U+D800) becomes
// three replacements, and C2 9F is escaped while C2 A0 is kept. The explicit length 4 keeps the
// bytes after the leading zero.
INSTANTIATE_TEST_SUITE_P(
    Bytes, JsonStringTest,
    testing::Values(
        EscapeCase{"Empty", "", "\"\""},
        EscapeCase{"Plain", "/mnt/board files", "\"/mnt/board files\""},
        EscapeCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        EscapeCase{"ShortEscapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        EscapeCase{"OtherControls", std::string("\x00\x01\x1f\x7f", 4),
                   "\"\\u0000\\u0001\\u001f\\u007f\""},
        EscapeCase{"EightBitControls", "\xC2\x80\xC2\x9F", "\"\\u0080\\u009f\""},
        EscapeCase{"SlashStays", "/a/b", "\"/a/b\""},
        EscapeCase{"Utf8Kept",
                   "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xBE\xC2\xA0\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
                   "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xBE\xC2\xA0\xEF\xBF\xBF\xF4\x8F\xBF\xBF\""},
        EscapeCase{"TwoByteLeadsAtTheirBounds", "\xC2\xA1\xDF\x80\xDF\xBF",
                   "\"\xC2\xA1\xDF\x80\xDF\xBF\""},
        EscapeCase{
            "ThreeAndFourByteLeadsAtTheirBounds",
            "\xE0\xA0\x80\xE1\x80\x80\xED\x9F\xBF\xEF\x80\x80\xF0\x90\x80\x80\xF1\x80\x80\x80",
            "\"\xE0\xA0\x80\xE1\x80\x80\xED\x9F\xBF\xEF\x80\x80\xF0\x90\x80\x80\xF1\x80\x80\x80\""},
        EscapeCase{"OverlongTwoAndFourBytes", "\xC1\xBF\xF0\x8F\xBF\xBF",
                   "\"" + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + "\""},
        EscapeCase{"Latin1Byte", "caf\xE9", "\"caf" + kFffd + "\""},
        EscapeCase{"LoneContinuation", "\x80x", "\"" + kFffd + "x\""},
        EscapeCase{"TruncatedSequenceEachByte", "\xE2\x82", "\"" + kFffd + kFffd + "\""},
        EscapeCase{"CutByAscii", "\xE2\x82z", "\"" + kFffd + kFffd + "z\""},
        EscapeCase{"Overlong", "\xC0\xAF\xE0\x80\xAF",
                   "\"" + kFffd + kFffd + kFffd + kFffd + kFffd + "\""},
        EscapeCase{"Surrogate", "\xED\xA0\x80", "\"" + kFffd + kFffd + kFffd + "\""},
        EscapeCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80",
                   "\"" + kFffd + kFffd + kFffd + kFffd + "\""},
        EscapeCase{"BytesNeverInUtf8", "\xFE\xFF\xF5", "\"" + kFffd + kFffd + kFffd + "\""}),
    [](const testing::TestParamInfo<EscapeCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace vt
