// Code page 437: the glyph of each byte as UTF-8, and back.
#pragma once

#include <cstdint>
#include <string_view>

namespace vt {

// The single-line box-drawing characters that frames and rules are made of.
inline constexpr char kBoxHorizontal = '\xC4';
inline constexpr char kBoxVertical = '\xB3';
inline constexpr char kBoxTopLeft = '\xDA';
inline constexpr char kBoxTopTee = '\xC2';
inline constexpr char kBoxTopRight = '\xBF';
inline constexpr char kBoxLeftTee = '\xC3';
inline constexpr char kBoxCross = '\xC5';
inline constexpr char kBoxRightTee = '\xB4';
inline constexpr char kBoxBottomLeft = '\xC0';
inline constexpr char kBoxBottomTee = '\xC1';
inline constexpr char kBoxBottomRight = '\xD9';

// The UTF-8 text of byte b's glyph. 0 and 255 are shown as a space. For the
// four control codes 7, 8, 10 and 13 the caller writes the byte itself.
std::string_view Cp437Glyph(std::uint8_t b);

// The code page 437 code of a Unicode character, or -1 when it has no glyph.
// ASCII 32..126 map to themselves.
int Cp437FromUnicode(char32_t ch);

// The text form of byte b, as UTF-8, for files a person edits (the protocol
// lists as text): b's glyph, except that 0 is U+0000 and 255 the no-break
// space U+00A0, so that each of the 256 bytes has a character of its own.
std::string_view Cp437TextChar(std::uint8_t b);

// The byte whose text form is ch, or -1 when there is none.
int Cp437FromTextChar(char32_t ch);

}  // namespace vt
