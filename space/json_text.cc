#include "json_text.h"

#include <cstdint>

#include "charset.h"

namespace vt {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

void AppendUnicodeEscape(std::string& out, char32_t code) {
  constexpr std::string_view kHex = "0123456789abcdef";
  out += "\\u00";
  out.push_back(kHex[(code >> 4) & 0xF]);
  out.push_back(kHex[code & 0xF]);
}

// The escape of an ASCII byte, or nullptr when it stands as it is.
const char* ShortEscape(char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return nullptr;
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view bytes) {
  out.push_back('"');
  while (!bytes.empty()) {
    const auto [ch, length] = DecodeUtf8(bytes);
    if (length == 0) {
      out += kReplacement;
      bytes.remove_prefix(1);
      continue;
    }
    if (length == 1) {
      if (const char* escape = ShortEscape(bytes[0])) {
        out += escape;
      } else if (ch < 0x20 || ch == 0x7F) {
        AppendUnicodeEscape(out, ch);
      } else {
        out.push_back(bytes[0]);
      }
    } else if (ch < 0xA0) {
      AppendUnicodeEscape(out, ch);  // U+0080-U+009F
    } else {
      out.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  out.push_back('"');
}

}  // namespace vt
