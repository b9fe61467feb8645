/*
 * Settles which charset the console writes and turns code page 437 bytes into what that charset
 * can show. A name from the command line comes first, with the terminal type as the fallback; the
 * output functions then branch on the charset byte by byte. Program text goes through
 * AppendShownByte, while in cp437 and ASCII ShownData passes data through DataByte first, so that
 * its control bytes become '?'. DecodeUtf8 stands apart and works the other way, from UTF-8 to a
 * code point.
 */
#include "charset.h"

#include <cstdlib>
#include <cstring>

#include "command_line.h"
#include "cp437.h"

namespace vt {
namespace {

bool IsControl(std::uint8_t b) { return b < 32 || b == 127; }

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

Utf8Char DecodeUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  // Lead bytes 0x80..0xC1 and 0xF5 up match no range above and still have length 0. The size test
  // keeps the reads of bytes[1] and beyond inside the view.
  if (length == 0 || bytes.size() < length) return {};
  // The second byte's range rules out overlong forms, surrogates and code
  // points above U+10FFFF.
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  const auto second = static_cast<unsigned char>(bytes[1]);
  if (second < low || second > high) return {};
  // The shift leaves the lead's payload bits: 5, 4 or 3 of them for lengths 2, 3 and 4. E2 94 80
  // gives 2, then 0x94, then 0x2500.
  char32_t ch = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return {};
    ch = (ch << 6) | (next & 0x3F);
  }
  return {ch, length};
}

bool CharsetByName(std::string_view name, Charset& charset) {
  if (name == "utf-8") {
    charset = Charset::kUtf8;
  } else if (name == "cp437") {
    charset = Charset::kCp437;
  } else if (name == "ascii") {
    charset = Charset::kAscii;
  } else {
    return false;
  }
  return true;
}

bool TakeCharsetOption(const char* program, std::string_view name,
                       std::optional<Charset>& charset) {
  Charset named = Charset::kUtf8;
  if (!CharsetByName(name, named)) {
    WriteUsageLine(std::string(program) + ": unknown charset '" + std::string(name) +
                   "' (utf-8, cp437 or ascii)");
    return false;
  }
  charset = named;
  return true;
}

Charset CharsetOfTerminal(const char* term) {
  // Null is what getenv gives when TERM is unset, and a string_view must not be built from it.
  if (term == nullptr) return Charset::kUtf8;
  const std::string_view type(term);
  if (type == "ansi-bbs" || type == "syncterm" || StartsWith(term, "pcansi") ||
      StartsWith(term, "ansi.sys")) {
    return Charset::kCp437;
  }
  return Charset::kUtf8;
}

Charset ChosenCharset(std::optional<Charset> given) {
  return given ? *given : CharsetOfTerminal(std::getenv("TERM"));
}

char AsciiForm(std::uint8_t b) {
  if (b >= 32 && b <= 126) return static_cast<char>(b);
  // Code page 437's box drawing characters are 179..218.
  if (b == static_cast<std::uint8_t>(kBoxVertical) || b == 186) return '|';
  if (b == static_cast<std::uint8_t>(kBoxHorizontal) || b == 205) return '-';
  if (b >= 179 && b <= 218) return '+';
  return '?';
}

void AppendShownByte(std::string& out, Charset charset, std::uint8_t b) {
  // 0 in program text is the echo of an extended key: the blank code page
  // 437 shows for it.
  if (b == 0) {
    out.push_back(' ');
    return;
  }
  switch (charset) {
    case Charset::kUtf8:
      if (b >= 32 && b <= 126) {
        out.push_back(static_cast<char>(b));
      } else {
        out += Cp437Glyph(b);
      }
      break;
    case Charset::kCp437: out.push_back(IsControl(b) ? '?' : static_cast<char>(b)); break;
    case Charset::kAscii: out.push_back(AsciiForm(b)); break;
  }
}

std::uint8_t DataByte(Charset charset, std::uint8_t b) {
  return charset != Charset::kUtf8 && IsControl(b) ? static_cast<std::uint8_t>('?') : b;
}

std::string ShownData(Charset charset, std::string_view cp437) {
  std::string out;
  for (const char c : cp437) {
    const auto b = static_cast<std::uint8_t>(c);
    if (charset == Charset::kUtf8) {
      out += Cp437Glyph(b);  // control codes too: each as its glyph
    } else {
      // DataByte runs first, so a 0 in data becomes '?' and not the blank that AppendShownByte
      // gives for 0.
      AppendShownByte(out, charset, DataByte(charset, b));
    }
  }
  return out;
}

}  // namespace vt
