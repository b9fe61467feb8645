// The three charsets: the names and terminal types that choose them, the
// form each byte of text and of data takes, typed bytes from 128 up, and a
// Ctrl-Z redraw of the current line.
#include "charset.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console.h"
#include "console_capture.h"
#include "key_decoder.h"
#include "screen_line.h"

namespace vt {
namespace {

struct TermCase {
  const char* term;  // nullptr: TERM unset
  Charset charset;
};

void PrintTo(const TermCase& c, std::ostream* os) { *os << (c.term ? c.term : "(unset)"); }

class CharsetOfTerminalTable : public testing::TestWithParam<TermCase> {};

TEST_P(CharsetOfTerminalTable, CodePage437OnlyForItsTerminalTypes) {
  EXPECT_EQ(CharsetOfTerminal(GetParam().term), GetParam().charset);
}

INSTANTIATE_TEST_SUITE_P(
    Types, CharsetOfTerminalTable,
    testing::Values(TermCase{"ansi-bbs", Charset::kCp437}, TermCase{"syncterm", Charset::kCp437},
                    TermCase{"pcansi", Charset::kCp437}, TermCase{"pcansi-25", Charset::kCp437},
                    TermCase{"pcansi-m", Charset::kCp437}, TermCase{"ansi.sys", Charset::kCp437},
                    TermCase{"ansi.sysk", Charset::kCp437},
                    // Exact names, and case counts.
                    TermCase{"ansi-bbs-x", Charset::kUtf8},
                    TermCase{"syncterm-256", Charset::kUtf8}, TermCase{"ANSI-BBS", Charset::kUtf8},
                    TermCase{"PCANSI", Charset::kUtf8}, TermCase{"xpcansi", Charset::kUtf8},
                    TermCase{"ansi", Charset::kUtf8}, TermCase{"ansi.s", Charset::kUtf8},
                    TermCase{"xterm", Charset::kUtf8}, TermCase{"xterm-256color", Charset::kUtf8},
                    TermCase{"linux", Charset::kUtf8}, TermCase{"", Charset::kUtf8},
                    TermCase{nullptr, Charset::kUtf8}));

TEST(CharsetByName, TakesTheThreeNamesExactly) {
  Charset c = Charset::kAscii;
  EXPECT_TRUE(CharsetByName("utf-8", c));
  EXPECT_EQ(c, Charset::kUtf8);
  EXPECT_TRUE(CharsetByName("cp437", c));
  EXPECT_EQ(c, Charset::kCp437);
  EXPECT_TRUE(CharsetByName("ascii", c));
  EXPECT_EQ(c, Charset::kAscii);
  for (const char* bad : {"", "utf8", "UTF-8", "CP437", "437", "ascii ", "latin1"}) {
    c = Charset::kCp437;
    EXPECT_FALSE(CharsetByName(bad, c)) << bad;
    EXPECT_EQ(c, Charset::kCp437) << bad;
  }
}

TEST(CharsetAsciiForm, EveryDataByteIsOnePrintableAsciiByte) {
  for (int b = 0; b < 256; ++b) {
    const std::string shown = ShownData(Charset::kAscii, std::string(1, static_cast<char>(b)));
    ASSERT_EQ(shown.size(), 1u) << "byte " << b;
    const auto out = static_cast<unsigned char>(shown[0]);
    EXPECT_GE(out, 32) << "byte " << b;
    EXPECT_LE(out, 126) << "byte " << b;
    if (b >= 32 && b <= 126) {
      EXPECT_EQ(out, b);
    } else if (b < 179 || b > 218) {
      EXPECT_EQ(out, '?') << "byte " << b;  // no frame character
    }
  }
}

TEST(CharsetAsciiForm, FramesAreBarsDashesAndPluses) {
  // │ ║ vertical, ─ ═ horizontal, corners, tees and crossings of both kinds.
  EXPECT_EQ(ShownData(Charset::kAscii, "\xB3\xBA"), "||");
  EXPECT_EQ(ShownData(Charset::kAscii, "\xC4\xCD"), "--");
  EXPECT_EQ(ShownData(Charset::kAscii, "\xDA\xC2\xBF\xC3\xC5\xB4\xC0\xC1\xD9"), "+++++++++");
  EXPECT_EQ(ShownData(Charset::kAscii, "\xC9\xBB\xC8\xBC\xCE\xB5\xD8"), "+++++++");
  // Shades and blocks are no frames.
  EXPECT_EQ(ShownData(Charset::kAscii, "\xB0\xB1\xB2\xDB\xDC\xDF"), "??????");
}

TEST(CharsetCp437Form, DataBytesAreThemselvesAndControlsQuestionMarks) {
  for (int b = 0; b < 256; ++b) {
    const std::string shown = ShownData(Charset::kCp437, std::string(1, static_cast<char>(b)));
    const bool control = b < 32 || b == 127;
    EXPECT_EQ(shown, control ? "?" : std::string(1, static_cast<char>(b))) << "byte " << b;
  }
}

TEST(CharsetUtf8Form, DataBytesAreGlyphsControlsToo) {
  EXPECT_EQ(ShownData(Charset::kUtf8, "\x82\x07\x0D\x1B"), "é•♪←");
}

// The edges of plain ASCII: 31 and 127 are glyphs in UTF-8 and never pass
// as themselves in ASCII, whoever hands them in.
TEST(CharsetForms, TheEdgesOfPlainAscii) {
  EXPECT_EQ(ShownData(Charset::kUtf8, "\x1F\x20\x7E\x7F"), "▼ ~⌂");
  std::string ascii;
  for (const int b : {31, 32, 126, 127}) {
    AppendShownByte(ascii, Charset::kAscii, static_cast<std::uint8_t>(b));
  }
  EXPECT_EQ(ascii, "? ~?");
}

struct OutputCase {
  const char* name;
  Charset charset;
  std::string text;  // after "ab", written as text
  std::string data;  // written as data
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class CharsetConsoleOutput : public testing::TestWithParam<OutputCase> {};

// A frame, a letter, the bell, a backspace and a line end as text; then a
// field holding é, ESC, BEL, CR and a frame byte.
TEST_P(CharsetConsoleOutput, TextAndDataInEachCharset) {
  const OutputCase& c = GetParam();
  test::ConsoleCapture pc("", "test", c.charset);
  WriteText(pc.con, "\xDA\xC4\xB3\x82\x07\x08\r\n\x01");
  WriteData(pc.con, "\x82\x1B\x07\r\xC5\xFF", 8);
  EXPECT_EQ(pc.Output(), c.text + c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, CharsetConsoleOutput,
    testing::Values(OutputCase{"Utf8", Charset::kUtf8, "┌─│é\x07\x08\r\n☺", "  é←\x07\r┼ "},
                    OutputCase{"Cp437", Charset::kCp437, "\xDA\xC4\xB3\x82\x07\x08\r\n?",
                               "  \x82??\?\xC5\xFF"},
                    OutputCase{"Ascii", Charset::kAscii, "+-|?\x07\x08\r\n?", "  ????+?"}),
    [](const testing::TestParamInfo<OutputCase>& param_info) {
      return std::string(param_info.param.name);
    });

std::string Decode(Charset charset, std::string_view bytes) {
  KeyDecoder d;
  d.charset = charset;
  std::string out;
  for (const char b : bytes) FeedKeyByte(d, static_cast<std::uint8_t>(b), out);
  FeedKeyTimeout(d, out);
  return out;
}

TEST(CharsetKeys, Cp437TakesHighBytesAsTheyAre) {
  EXPECT_EQ(Decode(Charset::kCp437, "\x82"), "\x82");
  EXPECT_EQ(Decode(Charset::kCp437, "a\x80\xFF"), "a\x80\xFF");
  // No UTF-8 decoding: é in UTF-8 is two code page 437 characters.
  EXPECT_EQ(Decode(Charset::kCp437, "\xC3\xA9"), "\xC3\xA9");
  // Keys and their escape sequences are the same in every charset.
  EXPECT_EQ(Decode(Charset::kCp437, "\x1B[A\r\x7F"), std::string("\0H\r\b", 4));
}

TEST(CharsetKeys, AsciiIgnoresHighBytes) {
  EXPECT_EQ(Decode(Charset::kAscii, "a\x82\xC3\xA9z"), "az");
  EXPECT_EQ(Decode(Charset::kAscii, "\x1B[B\x1B[3~"), std::string("\0P\0S", 4));
}

TEST(CharsetKeys, Utf8DecodesAsBefore) {
  EXPECT_EQ(Decode(Charset::kUtf8, "\xC3\xA9"), "\x82");
  EXPECT_EQ(Decode(Charset::kUtf8, "\x82"), "");
}

TEST(CharsetKeys, TypedLineInCp437StoresTheByte) {
  test::ConsoleCapture pc("\x82t\r", "test", Charset::kCp437);
  EXPECT_EQ(ReadLine(pc.con, 10), "\x82t");
  EXPECT_EQ(pc.Output(), "\x82t\r\n");  // the echo is the byte too
}

TEST(CharsetScreenLine, RedrawUsesTheCharset) {
  ScreenLine line;
  TrackScreenText(line, "\xC4\x82x", -1);
  std::string cp437;
  AppendScreenLineRedraw(cp437, line, nullptr, -1, 1000, Charset::kCp437);
  EXPECT_EQ(cp437, "\r\n\xC4\x82x");
  std::string ascii;
  AppendScreenLineRedraw(ascii, line, nullptr, -1, 1000, Charset::kAscii);
  EXPECT_EQ(ascii, "\r\n-?x");
  std::string utf8;
  AppendScreenLineRedraw(utf8, line, nullptr, -1, 1000, Charset::kUtf8);
  EXPECT_EQ(utf8, "\r\n─éx");
}

}  // namespace
}  // namespace vt
