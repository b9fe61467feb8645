/*
 * Pins down the text FormatReal makes of a double for a given number of decimals, and how
 * WriteReal pads it. Rounding goes by the exact binary value, with true halves going away from
 * zero.
 */
#include "real_format.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console_capture.h"

namespace vt {
namespace {

TEST(FormatReal, RoundsHalvesAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // 0.125 is exact in binary, so it is a real tie and gives 0.13. 0.49999999999999994 must give 0,
  // though adding 0.5 in double arithmetic would round up to 1. 1e20 is beyond a 64-bit integer.
  for (const Case& c : {Case{0.5, 0, "1"},
                        Case{1.5, 0, "2"},
                        Case{2.5, 0, "3"},
                        Case{1023.5, 0, "1024"},
                        Case{-0.5, 0, "-1"},
                        Case{-1.5, 0, "-2"},
                        Case{-2.5, 0, "-3"},
                        Case{0.4, 0, "0"},
                        Case{0.49999999999999994, 0, "0"},
                        Case{0.125, 2, "0.13"},
                        Case{-0.125, 2, "-0.13"},
                        Case{0.375, 2, "0.38"},
                        Case{2.675, 2, "2.67"},  // 2.675 is 2.67499999... in binary
                        Case{9.995, 2, "9.99"},
                        Case{9.9951, 2, "10.00"},
                        Case{99.5, 0, "100"},
                        Case{0, 0, "0"},
                        Case{0, 2, "0.00"},
                        Case{1234.0, 1, "1234.0"},
                        Case{4294967296.0, 0, "4294967296"},
                        Case{1e20, 0, "100000000000000000000"}}) {
    EXPECT_EQ(FormatReal(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
  }
}

// The sign follows the value before rounding, so -0.4 gives "-0". Negative zero is not below zero
// and gets no sign.
TEST(FormatReal, NegativeRoundingToZeroKeepsTheSign) {
  EXPECT_EQ(FormatReal(-1.0 / 1024, 0), "-0");
  EXPECT_EQ(FormatReal(-0.4, 0), "-0");
  EXPECT_EQ(FormatReal(-0.001, 2), "-0.00");
  EXPECT_EQ(FormatReal(-0.0, 0), "0");
}

TEST(FormatReal, TinyAndNonFiniteValues) {
  EXPECT_EQ(FormatReal(5e-324, 3), "0.000");
  EXPECT_EQ(FormatReal(std::nan(""), 1), "NaN");
  EXPECT_EQ(FormatReal(-INFINITY, 1), "-Inf");
}

TEST(ConsoleWriteReal, PadsToTheWidth) {
  test::ConsoleCapture pc("");
  WriteReal(pc.con, -1.0 / 1024, 4, 0);
  WriteReal(pc.con, 1023.5, 6, 0);
  WriteReal(pc.con, 12.25, 3, 1);
  // Widths 4 and 6 pad on the left to "  -0" and "  1024". "12.3" is longer than its width of 3
  // and is written whole.
  EXPECT_EQ(pc.Output(), "  -0  102412.3");
}

}  // namespace
}  // namespace vt
