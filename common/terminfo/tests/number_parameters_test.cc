// Which setaf strings may be given to tiparm with numbers: every % sequence
// read as libtinfo reads it, each allowed form and each refused one.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "number_parameters.h"

namespace vt {
namespace {

struct Case {
  std::string_view cap;
  bool accepted;
};

TEST(TakesOnlyNumbers, AllowsTheNumberFormsAndNothingElse) {
  using namespace std::string_view_literals;
  const Case cases[] = {
      // Forms that take or give numbers.
      {"\x1b[3%p1%dm", true},
      {"%%", true},
      {"%p1%c", true},
      {"%p1%o%p1%x%p1%X", true},
      {"%p1%:-5d%p1%#x%p1% 3.2d%p1%02X", true},  // printf flags, width, precision
      {"%p9%p1%d", true},
      {"%p1%Pa%ga%PZ%gZ%PA%gA%Pz%gz%d", true},
      {"%'R'%p1%+%d", true},
      {"%'%'%d", true},     // the byte is a %
      {"%p1%c%'0'", true},  // a byte at the very end
      {"%{0}%{123456789}%+%d", true},
      {"%i%p1%d", true},
      {"%p1%{2}%+%{3}%-%{4}%*%{5}%/%{6}%m%d", true},
      {"%p1%{1}%&%{2}%|%{3}%^%{4}%=%{5}%>%{6}%<%d", true},
      {"%p1%{1}%A%{0}%O%!%~%d", true},
      {"%?%p1%{8}%<%t3%e4%;%p1%d", true},
      {"%p1%'@'%m%d", true},  // a byte constant divides too
      {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e%?%p1%{256}%<%t38;5;%p1%d"
       "%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;%;m",
       true},  // the longest setaf of Debian's entries
      // The four that crashed protedit: %p, %1p, %g and %P take the % after
      // them as their operand, so the %l or %s after it pops a string.
      {"\x1b[3%p1%p%%lm", false},
      {"%p1%1p%%s", false},
      {"%p1%g%%l", false},
      {"%p1%P%%s", false},
      // Strings and what libtinfo does not know.
      {"%p1%s", false},
      {"%p1%l%d", false},
      {"%p1%5s", false},
      {"%p1%u", false},
      {"%p1%z", false},
      // Operands that are missing or not what the form takes.
      {"%p0%d", false},
      {"%pa%d", false},
      {"%p", false},
      {"%p1%P1", false},
      {"%p1%g", false},
      {"%'a", false},
      {"%'ab%d", false},
      {"%{12x%d", false},
      {"%{}%d", false},
      {"%{1234567890}%d", false},  // more than an int is sure to hold
      {"%{12", false},
      // Flags only before a number's printf letter, and a % needs its letter.
      {"%p1%2c", false},
      {"%5p1%d", false},
      {"%p1%", false},
      {"%p1%5", false},
      {"%p1%:-", false},
      {"%p1%:5-5d", false},  // libtinfo would give printf "%5-5d"
      {"%p1%5.2.1d", false},
      {"%p1%.5.5d", false},
      {"%p1%#:-d", false},
      // What follows a NUL is not part of the string.
      {"\x1b[3%p1%dm\0%s"sv, true},
      {"%p1\0%d"sv, true},
      // Only the bytes given count, not those around them.
      {"d%p1%d"sv.substr(1, 4), false},
      {"%'a'"sv.substr(0, 3), false},
      // Division needs a constant above 0 pushed just before it: libtinfo
      // divides INT_MIN by -1 with SIGFPE.
      {"%{2147483647}%{1}%+%{0}%{1}%-%/%d", false},
      {"%p1%{0}%/%d", false},
      {"%p1%p1%m%d", false},
      {"%p1%{2}%?%/%d", false},
      {"%p1%{2}x%/%d", true},  // bytes between leave the stack alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TakesOnlyNumbers(c.cap), c.accepted) << testing::PrintToString(std::string(c.cap));
  }
}

// A push onto libtinfo's full stack of 20 is dropped, and the division would
// take whatever was on top. Without a %p libtinfo may push two parameters
// first (%!%! keeps them): at most 17 pushes below the constant leave it
// room. Without a division, depth does not matter.
TEST(TakesOnlyNumbers, DivisionNeedsRoomForItsConstant) {
  std::string variables;
  std::string bytes;
  for (int n = 0; n < 17; ++n) variables += "%gA";
  for (int n = 0; n < 16; ++n) bytes += "%'a'";
  EXPECT_TRUE(TakesOnlyNumbers("%!%!" + variables + "%{2}%/%d"));
  EXPECT_FALSE(TakesOnlyNumbers("%!%!" + variables + "%gA%{2}%/%d"));
  // Filled to 20, INT_MIN and -1 kept in variables and pushed on top: libtinfo
  // drops the 2 and divides by -1.
  EXPECT_FALSE(TakesOnlyNumbers("%!%!%{65536}%{32768}%*%PA%{0}%~%PB" + bytes + "%gA%gB%{2}%/%d"));
  EXPECT_TRUE(TakesOnlyNumbers(variables + variables + "%d"));
}

}  // namespace
}  // namespace vt
