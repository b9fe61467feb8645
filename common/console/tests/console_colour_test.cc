/*
 * Pins the colour numbering, the plain ANSI escapes and the exact bytes a colour change writes,
 * with no terminal needed.
 */
#include <gtest/gtest.h>

#include <string>

#include "colour.h"

namespace vt {
namespace {

TEST(ConsoleColour, AnsiNumberSwapsBitsZeroAndTwo) {
  // Bits 1 and 3 stay put: 6 (0110) becomes 3 (0011), 12 (1100) becomes 9 (1001).
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(AnsiColourOf(c), ansi[c]) << c;
}

TEST(ConsoleColour, PlainAnsiForUnknownTerminals) {
  const ColourEscapes e = AnsiColourEscapes();
  EXPECT_EQ(e.foreground[4], "\x1b[31m");   // red
  EXPECT_EQ(e.foreground[9], "\x1b[94m");   // light blue
  EXPECT_EQ(e.foreground[14], "\x1b[93m");  // yellow
  EXPECT_FALSE(e.bright_by_bold);
  EXPECT_EQ(e.blink, "\x1b[5m");
  EXPECT_EQ(e.reset, "\x1b[0m");
}

TEST(ConsoleColour, BlinkOnAndOff) {
  const ColourEscapes e = AnsiColourEscapes();
  ColourState s;
  EXPECT_EQ(ColourChange(e, s, 12, true), "\x1b[91m\x1b[5m");
  EXPECT_TRUE(s.blink);
  EXPECT_EQ(ColourChange(e, s, 14, true), "\x1b[93m");
  // Blink goes off through the full reset, which drops the colour too, so 14 is written again
  // though unchanged.
  EXPECT_EQ(ColourChange(e, s, 14, false), "\x1b[0m\x1b[93m");
  EXPECT_FALSE(s.blink);
}

}  // namespace
}  // namespace vt
