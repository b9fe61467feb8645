// Code page 437 glyph table. The forward table is built at compile time as
// UTF-8, so writing a byte is a table look-up (and the signal paths never
// need it). The reverse look-up, used for typed characters only, searches it.
#include "cp437.h"

namespace vt {
namespace {

// The Unicode character of each code; 0 and 255 are shown as a space.
// clang-format off
constexpr char32_t kCodePoints[256] = {
    U' ',    U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ',    U'!',    U'"',    U'#',    U'$',    U'%',    U'&',    U'\'',   U'(',    U')',    U'*',    U'+',
    U',',    U'-',    U'.',    U'/',    U'0',    U'1',    U'2',    U'3',    U'4',    U'5',    U'6',    U'7',
    U'8',    U'9',    U':',    U';',    U'<',    U'=',    U'>',    U'?',    U'@',    U'A',    U'B',    U'C',
    U'D',    U'E',    U'F',    U'G',    U'H',    U'I',    U'J',    U'K',    U'L',    U'M',    U'N',    U'O',
    U'P',    U'Q',    U'R',    U'S',    U'T',    U'U',    U'V',    U'W',    U'X',    U'Y',    U'Z',    U'[',
    U'\\',   U']',    U'^',    U'_',    U'`',    U'a',    U'b',    U'c',    U'd',    U'e',    U'f',    U'g',
    U'h',    U'i',    U'j',    U'k',    U'l',    U'm',    U'n',    U'o',    U'p',    U'q',    U'r',    U's',
    U't',    U'u',    U'v',    U'w',    U'x',    U'y',    U'z',    U'{',    U'|',    U'}',    U'~',    U'⌂',
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U' ',
};
// clang-format on

struct Utf8Glyphs {
  char bytes[256][4] = {};
  std::uint8_t length[256] = {};
};

constexpr Utf8Glyphs BuildGlyphs() {
  Utf8Glyphs g;
  for (int i = 0; i < 256; ++i) {
    const char32_t c = kCodePoints[i];
    char* b = g.bytes[i];
    if (c < 0x80) {
      b[0] = static_cast<char>(c);
      g.length[i] = 1;
    } else if (c < 0x800) {
      b[0] = static_cast<char>(0xC0 | (c >> 6));
      b[1] = static_cast<char>(0x80 | (c & 0x3F));
      g.length[i] = 2;
    } else {
      b[0] = static_cast<char>(0xE0 | (c >> 12));
      b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      b[2] = static_cast<char>(0x80 | (c & 0x3F));
      g.length[i] = 3;
    }
  }
  return g;
}

constexpr Utf8Glyphs kGlyphs = BuildGlyphs();

}  // namespace

std::string_view Cp437Glyph(std::uint8_t b) {
  return std::string_view(kGlyphs.bytes[b], kGlyphs.length[b]);
}

int Cp437FromUnicode(char32_t ch) {
  if (ch >= 32 && ch <= 126) return static_cast<int>(ch);
  // 0 shares the space glyph with 32; 255 is the no-break space.
  if (ch == U'\u00A0') return 255;
  for (int i = 1; i < 255; ++i) {
    if (kCodePoints[i] == ch && ch != U' ') return i;
  }
  return -1;
}

std::string_view Cp437TextChar(std::uint8_t b) {
  static constexpr char kNul[1] = {'\0'};
  if (b == 0) return {kNul, 1};  // the NUL character itself
  if (b == 255) return "\u00A0";
  return Cp437Glyph(b);
}

int Cp437FromTextChar(char32_t ch) { return ch == 0 ? 0 : Cp437FromUnicode(ch); }

}  // namespace vt
