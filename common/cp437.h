// Code page 437: the glyph of each byte as UTF-8, and back.
#pragma once

#include <cstdint>
#include <string_view>

namespace vt {

// The UTF-8 text of byte b's glyph. 0 and 255 are shown as a space. For the
// four control codes 7, 8, 10 and 13 the caller writes the byte itself.
std::string_view Cp437Glyph(std::uint8_t b);

// The code page 437 code of a Unicode character, or -1 when it has no glyph.
// ASCII 32..126 map to themselves.
int Cp437FromUnicode(char32_t ch);

}  // namespace vt
