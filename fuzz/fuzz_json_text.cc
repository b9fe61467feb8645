// AppendJsonString against the C library's UTF-8 decoder: the JSON string
// it writes, decoded again by a plain JSON string reader, is the code points
// mbrtowc reads from the input in a UTF-8 locale, each byte it refuses as one
// U+FFFD; and the text itself holds no raw control character (0 to 31, 127,
// U+0080 to U+009F) and is well-formed UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json_text.h"
#include "utf8_reference.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& json) {
  std::fprintf(stderr, "fuzz_json_text: %s: %s\n", what, json.c_str());
  std::abort();
}

// The code points of bytes: a byte that starts no well-formed sequence, or
// only an incomplete one at the end, is U+FFFD and the next byte starts over.
std::u32string Reference(std::string_view bytes) {
  std::u32string out;
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t code = 0;
    const std::size_t n = fuzz::Utf8SequenceAt(bytes.substr(at), code);
    out.push_back(n == 0 ? U'\uFFFD' : code);
    at += n == 0 ? 1 : n;
  }
  return out;
}

unsigned Hex4(const std::string& json, std::size_t at) {
  if (at + 4 > json.size()) Fail("a cut \\u escape", json);
  unsigned v = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = json[i];
    v <<= 4;
    if (c >= '0' && c <= '9') {
      v |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      v |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      v |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      Fail("a \\u escape with a byte that is not hexadecimal", json);
    }
  }
  return v;
}

// The code points of a JSON string (quotes included), as any JSON reader
// takes them.
std::u32string Decode(const std::string& json) {
  if (json.size() < 2 || json.front() != '"' || json.back() != '"') Fail("no quotes", json);
  std::u32string out;
  const std::string_view inside = std::string_view(json).substr(0, json.size() - 1);
  for (std::size_t at = 1; at < inside.size();) {
    if (json[at] == '"') Fail("a raw quote inside the string", json);
    if (json[at] != '\\') {
      char32_t code = 0;
      const std::size_t n = fuzz::Utf8SequenceAt(inside.substr(at), code);
      if (n == 0) Fail("not well-formed UTF-8", json);
      if (fuzz::IsControl(code)) Fail("a raw control character", json);
      out.push_back(code);
      at += n;
      continue;
    }
    if (at + 2 >= json.size()) Fail("a cut escape", json);
    const char e = json[at + 1];
    at += 2;
    switch (e) {
      case '"': out.push_back(U'"'); break;
      case '\\': out.push_back(U'\\'); break;
      case '/': out.push_back(U'/'); break;
      case 'b': out.push_back(U'\b'); break;
      case 'f': out.push_back(U'\f'); break;
      case 'n': out.push_back(U'\n'); break;
      case 'r': out.push_back(U'\r'); break;
      case 't': out.push_back(U'\t'); break;
      case 'u': {
        unsigned v = Hex4(json, at);
        at += 4;
        if (v >= 0xD800 && v <= 0xDBFF) {  // a pair of surrogates
          if (json.compare(at, 2, "\\u") != 0) Fail("a lone high surrogate", json);
          const unsigned low = Hex4(json, at + 2);
          if (low < 0xDC00 || low > 0xDFFF) Fail("a high surrogate without its low one", json);
          v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
          at += 6;
        } else if (v >= 0xDC00 && v <= 0xDFFF) {
          Fail("a lone low surrogate", json);
        }
        out.push_back(static_cast<char32_t>(v));
        break;
      }
      default: Fail("an unknown escape", json);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseUtf8Locale("fuzz_json_text");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string json;
  vt::AppendJsonString(json, bytes);
  if (Decode(json) != Reference(bytes)) Fail("the decoded text differs from the input", json);
  return 0;
}
