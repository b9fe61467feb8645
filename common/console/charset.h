// The character sets the console can write: UTF-8 glyphs, code page 437
// bytes as they are (for terminals that show them, ANSI-BBS clients), or
// plain ASCII. Text inside the programs is code page 437 in every one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

enum class Charset {
  kUtf8,   // each byte as the UTF-8 of its glyph
  kCp437,  // each byte as it is; control bytes of data as '?'
  kAscii,  // 32..126 as they are, frames as + - |, everything else '?'
};

// The charset of a --charset name: "utf-8", "cp437" or "ascii". False for
// any other name.
[[nodiscard]] bool CharsetByName(std::string_view name, Charset& charset);

// Takes the NAME of a program's --charset=NAME into charset. An unknown
// name is a usage error: false, and "program: unknown charset 'NAME' (utf-8,
// cp437 or ascii)" on standard error.
[[nodiscard]] bool TakeCharsetOption(const char* program, std::string_view name,
                                     std::optional<Charset>& charset);

// The charset a terminal type implies: code page 437 for ansi-bbs and
// syncterm and for the pcansi* and ansi.sys* families (case counts),
// UTF-8 for every other type and for none (term null).
Charset CharsetOfTerminal(const char* term);

// The character of the well-formed UTF-8 sequence at the start of bytes,
// and its length; length 0 when bytes is empty or starts with none (a
// stray or cut-off byte, an overlong form, a surrogate, a code point above
// U+10FFFF).
struct Utf8Char {
  char32_t ch = 0;
  std::size_t length = 0;
};
[[nodiscard]] Utf8Char DecodeUtf8(std::string_view bytes);

// The charset given on the command line, or when none was, the one $TERM
// implies.
Charset ChosenCharset(std::optional<Charset> given);

// Appends the form of the byte b of program text in charset: what the
// terminal is to show for it. The control codes 7, 8, 10 and 13 are the
// caller's; every other byte gives a character. 0 (the echo of an extended
// key) is a blank in every charset; in code page 437 the bytes 1..31 and 127
// become '?', so that none acts on the terminal.
void AppendShownByte(std::string& out, Charset charset, std::uint8_t b);

// b as a byte of data (a record's field), in the form that shows it as one
// character and never as a control: in code page 437 and ASCII '?' for 0..31
// and 127; in UTF-8 b itself (its glyph is written, only 7, 8, 10 and 13
// act, as for any text).
std::uint8_t DataByte(Charset charset, std::uint8_t b);

// The ASCII form of b (32..126): b itself for 32..126, + - | for the box
// drawing characters (corners, tees and crossings +, horizontal lines -,
// vertical lines |), '?' for everything else.
char AsciiForm(std::uint8_t b);

// Text that is data, each byte shown as one character of charset, with no
// control code: UTF-8 glyphs (7, 8, 10 and 13 too), code page 437 bytes
// with '?' for controls, or ASCII forms. For reports that name what a file
// holds.
std::string ShownData(Charset charset, std::string_view cp437);

}  // namespace vt
