/*
 * Checks how the sixteen colour numbers become terminal escape sequences, in the plain ANSI form
 * and in the ANSI.SYS form. The tests take a table of escapes, pass it with a ColourState to
 * ColourChange and compare the string that comes back. The state carries over between calls, so in
 * the blink test each expected string depends on the calls before it. The last test checks which
 * table a terminal type falls back to.
 */
#include <gtest/gtest.h>

#include <string>

#include "colour.h"

namespace vt {
namespace {

// Red and blue sit in opposite bits in the two numberings: 1 (binary 001) becomes 4 (100) and 3
// (011) becomes 6 (110). Bit 3, the bright one, stays, so 9 becomes 12.
TEST(ConsoleColour, AnsiNumberSwapsBitsZeroAndTwo) {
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
  // Blinking is ended by the full reset, which drops the colour too, so 93 must be sent again
  // although the colour stays 14.
  EXPECT_EQ(ColourChange(e, s, 14, false), "\x1b[0m\x1b[93m");
  EXPECT_FALSE(s.blink);
}

// Every colour, blinking or not, is one escape that sets all attributes:
// 30..37 with bold for 8..15, never 90..97, which ANSI.SYS does not know.
TEST(ConsoleColour, AnsiSysFormSetsEveryAttributeInOneEscape) {
  const ColourEscapes e = AnsiSysColourEscapes();
  struct Case {
    int colour;
    bool blink;
    const char* escape;
  };
  const Case cases[] = {
      {0, false, "\x1b[0;30m"},    {4, false, "\x1b[0;31m"},   {7, false, "\x1b[0;37m"},
      {8, false, "\x1b[0;1;30m"},  {9, false, "\x1b[0;1;34m"}, {14, false, "\x1b[0;1;33m"},
      {15, false, "\x1b[0;1;37m"}, {4, true, "\x1b[0;5;31m"},  {12, true, "\x1b[0;1;5;31m"},
  };
  // From any state, in any order: each change is the colour's escape alone.
  ColourState s;
  for (const Case& c : cases) EXPECT_EQ(ColourChange(e, s, c.colour, c.blink), c.escape);
  for (const Case& c : cases) {
    ColourState fresh;
    EXPECT_EQ(ColourChange(e, fresh, c.colour, c.blink), c.escape);
  }
  EXPECT_EQ(e.reset, "\x1b[0m");
}

TEST(ConsoleColour, FallbackIsAnsiSysForCodePage437TypesOnly) {
  for (const char* term : {"ansi-bbs", "syncterm", "pcansi-25", "ansi.sys-old"}) {
    EXPECT_EQ(FallbackColourEscapes(term).foreground[9], "\x1b[0;1;34m") << term;
  }
  for (const char* term : {"xterm-unknown", "ansi", "ANSI-BBS", ""}) {
    EXPECT_EQ(FallbackColourEscapes(term).foreground[9], "\x1b[94m") << term;
  }
  EXPECT_EQ(FallbackColourEscapes(nullptr).foreground[9], "\x1b[94m");
}

}  // namespace
}  // namespace vt
