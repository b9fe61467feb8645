#include "cp437.h"

#include <iconv.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "console_capture.h"

namespace vt {
namespace {

// Decodes one UTF-8 character (the glyphs are well formed by construction;
// this checks it independently).
char32_t DecodeOne(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return b0;
  if (b0 < 0xE0) return ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(s[1]) & 0x3Fu);
  return ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[1]) & 0x3Fu) << 6) |
         (static_cast<unsigned char>(s[2]) & 0x3Fu);
}

TEST(Cp437, SpotChecksOfTheTable) {
  struct Case {
    int code;
    const char* glyph;
  };
  for (const Case& c :
       {Case{0, " "},   Case{1, "☺"},   Case{2, "☻"},   Case{3, "♥"},   Case{7, "•"},
        Case{8, "◘"},   Case{10, "◙"},  Case{13, "♪"},  Case{27, "←"},  Case{31, "▼"},
        Case{32, " "},  Case{65, "A"},  Case{126, "~"}, Case{127, "⌂"}, Case{128, "Ç"},
        Case{154, "Ü"}, Case{158, "₧"}, Case{176, "░"}, Case{179, "│"}, Case{196, "─"},
        Case{197, "┼"}, Case{201, "╔"}, Case{219, "█"}, Case{224, "α"}, Case{225, "ß"},
        Case{230, "µ"}, Case{236, "∞"}, Case{249, "∙"}, Case{250, "·"}, Case{254, "■"},
        Case{255, " "}}) {
    EXPECT_EQ(Cp437Glyph(static_cast<std::uint8_t>(c.code)), c.glyph) << "code " << c.code;
  }
}

// The code as the C library's own code page 437 converter reads it, as UTF-8.
std::string SystemCp437(iconv_t cd, std::uint8_t code) {
  char in = static_cast<char>(code);
  char out[8] = {};
  char* in_at = &in;
  char* out_at = out;
  std::size_t in_left = 1;
  std::size_t out_left = sizeof out;
  if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) return "?";
  return std::string(out, out_at);
}

TEST(Cp437, PrintableCodesMatchTheSystemsCodePage437) {
  const iconv_t cd = iconv_open("UTF-8", "CP437");
  ASSERT_NE(reinterpret_cast<std::intptr_t>(cd), -1)
      << "the C library has no CP437 converter (glibc's gconv modules)";
  // The C library reads 0..31 and 127 as controls and 255 as the no-break
  // space; those are checked against the list below.
  for (int code = 32; code < 255; ++code) {
    if (code == 127) continue;
    EXPECT_EQ(Cp437Glyph(static_cast<std::uint8_t>(code)),
              SystemCp437(cd, static_cast<std::uint8_t>(code)))
        << "code " << code;
  }
  iconv_close(cd);
}

TEST(Cp437, ControlCodesShowTheirGlyphsAndZeroAnd255ShowASpace) {
  const char* const kControlGlyphs[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                          "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                          "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
  for (int code = 0; code < 32; ++code) {
    EXPECT_EQ(Cp437Glyph(static_cast<std::uint8_t>(code)), kControlGlyphs[code]) << "code " << code;
  }
  EXPECT_EQ(Cp437Glyph(127), "⌂");
  EXPECT_EQ(Cp437Glyph(255), " ");
}

TEST(Cp437, EveryGlyphMapsBackToItsCode) {
  // 0 and 255 share the space; 255 comes back from the no-break space.
  for (int code = 1; code < 255; ++code) {
    EXPECT_EQ(Cp437FromUnicode(DecodeOne(Cp437Glyph(static_cast<std::uint8_t>(code)))), code)
        << code;
  }
  EXPECT_EQ(Cp437FromUnicode(U'\u00A0'), 255);
  EXPECT_EQ(Cp437FromUnicode(U' '), 32);
}

TEST(Cp437, EveryByteHasATextCharacterOfItsOwn) {
  // The glyph, except 0 (NUL itself) and 255 (the no-break space), which
  // share the space on the screen.
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const std::string_view text = Cp437TextChar(static_cast<std::uint8_t>(code));
    ASSERT_FALSE(text.empty()) << code;
    const char32_t ch = DecodeOne(text);
    EXPECT_TRUE(seen.insert(ch).second) << "code " << code << " shares its character";
    EXPECT_EQ(Cp437FromTextChar(ch), code);
    if (code != 0 && code != 255) {
      EXPECT_EQ(text, Cp437Glyph(static_cast<std::uint8_t>(code)));
    }
  }
  EXPECT_EQ(Cp437TextChar(0), std::string_view("\0", 1));
  EXPECT_EQ(Cp437TextChar(255), "\u00A0");
  EXPECT_EQ(Cp437FromTextChar(U'\u20AC'), -1);
}

TEST(Cp437, CharactersWithoutGlyphAreUnknown) {
  for (char32_t ch : {U'\0', U'\x1b', U'\x7f', U'\u20AC', U'\u00C0', U'\U0001F600'}) {
    EXPECT_EQ(Cp437FromUnicode(ch), -1) << static_cast<int>(ch);
  }
}

TEST(Cp437, NoByteReachesTheTerminalAsAControl) {
  // Every byte through WriteChar: only 7, 8, 10 and 13 come out as
  // controls; everything else is printable text (no ESC, no C1 control).
  for (int code = 0; code < 256; ++code) {
    test::ConsoleCapture pc("");
    WriteChar(pc.con, static_cast<std::uint8_t>(code));
    const std::string out = pc.Output();
    if (code == 7 || code == 8 || code == 10 || code == 13) {
      EXPECT_EQ(out, std::string(1, static_cast<char>(code)));
      continue;
    }
    ASSERT_FALSE(out.empty()) << code;
    const char32_t ch = DecodeOne(out);
    EXPECT_TRUE((ch >= 0x20 && ch < 0x7F) || ch >= 0xA0)
        << "code " << code << " gives " << static_cast<std::uint32_t>(ch);
    EXPECT_EQ(out, Cp437Glyph(static_cast<std::uint8_t>(code)));
  }
}

}  // namespace
}  // namespace vt
