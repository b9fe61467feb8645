// AppendJsonString against the C library's UTF-8 decoder: the JSON string
// it writes, decoded again by a plain JSON string reader, is the code points
// mbrtowc reads from the input in a UTF-8 locale, each byte it refuses as one
// U+FFFD; and the text itself holds no raw control character (0 to 31, 127,
// U+0080 to U+009F) and is well-formed UTF-8.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

#include "json_text.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& json) {
  std::fprintf(stderr, "fuzz_json_text: %s: %s\n", what, json.c_str());
  std::abort();
}

bool IsControl(char32_t c) { return c < 32 || (c >= 127 && c <= 0x9f); }

// The code points of bytes: a byte that starts no well-formed sequence, or
// only an incomplete one at the end, is U+FFFD and the next byte starts over.
// glibc's mbrtowc also reads the old forms of code points above U+10FFFF,
// which UTF-8 no longer has: those count as refused too.
std::u32string Reference(std::string_view bytes) {
  std::u32string out;
  for (std::size_t at = 0; at < bytes.size();) {
    std::mbstate_t state{};
    wchar_t wc = 0;
    const std::size_t n = std::mbrtowc(&wc, bytes.data() + at, bytes.size() - at, &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) ||
        static_cast<std::uint32_t>(wc) > 0x10FFFF) {
      out.push_back(U'\uFFFD');
      ++at;
    } else {
      out.push_back(static_cast<char32_t>(wc));
      at += n == 0 ? 1 : n;  // 0: a NUL byte
    }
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
  std::mbstate_t state{};
  for (std::size_t at = 1; at + 1 < json.size();) {
    if (json[at] == '"') Fail("a raw quote inside the string", json);
    if (json[at] != '\\') {
      wchar_t wc = 0;
      const std::size_t n = std::mbrtowc(&wc, json.data() + at, json.size() - 1 - at, &state);
      if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0 ||
          static_cast<std::uint32_t>(wc) > 0x10FFFF) {
        Fail("not well-formed UTF-8", json);
      }
      if (IsControl(static_cast<char32_t>(wc))) Fail("a raw control character", json);
      out.push_back(static_cast<char32_t>(wc));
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
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
    std::fprintf(stderr, "fuzz_json_text: no C.UTF-8 locale\n");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string json;
  vt::AppendJsonString(json, bytes);
  if (Decode(json) != Reference(bytes)) Fail("the decoded text differs from the input", json);
  return 0;
}
