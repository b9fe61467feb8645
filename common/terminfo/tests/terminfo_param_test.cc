// The console's expansion of colour strings against libtinfo's tiparm:
// wherever it answers, it must give tiparm's bytes exactly.
#include <gtest/gtest.h>
#include <term.h>

#include <optional>
#include <string>

#include "terminfo_caps.h"

namespace vt {
namespace {

struct ExpandCase {
  const char* cap;
  int p1;
  std::optional<std::string> expected;  // nullopt: left to tiparm
};

const char* const kColours256 = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
// setf's colour order turned into ANSI's, with %t/%e chains four deep.
const char* const kSwapped =
    "\x1b[3%?%p1%{1}%=%t4%e%p1%{3}%=%t6%e%p1%{4}%=%t1%e%p1%{6}%=%t3%e%p1%d%;m";
const char* const kQuoted = "\x1b[%?%p1%{8}%<%t%p1%{30}%+%e%p1%'R'%+%;%dm";

class Expand : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(Expand, GivesTiparmsBytesOrDeclines) {
  const ExpandCase& c = GetParam();
  std::string out = "untouched";
  const bool covered = ExpandNumberCapability(c.cap, c.p1, out);
  ASSERT_EQ(covered, c.expected.has_value());
  if (!covered) {
    EXPECT_EQ(out, "untouched");
    return;
  }
  EXPECT_EQ(out, *c.expected);
  const char* library = tiparm(c.cap, c.p1);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(out, library);
  std::string through_library;
  ASSERT_TRUE(LibraryExpandNumberCapability(c.cap, c.p1, through_library));
  EXPECT_EQ(through_library, library);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, Expand,
    ::testing::Values(
        // The forms installed terminals use, and the arithmetic they need.
        ExpandCase{"\x1b[3%p1%dm", 1, "\x1b[31m"},
        ExpandCase{"\x1b[38;5;%p1%dm", 12, "\x1b[38;5;12m"}, ExpandCase{kColours256, 3, "\x1b[33m"},
        ExpandCase{kColours256, 9, "\x1b[91m"}, ExpandCase{kColours256, 15, "\x1b[97m"},
        ExpandCase{kColours256, 100, "\x1b[38;5;100m"}, ExpandCase{kSwapped, 1, "\x1b[34m"},
        ExpandCase{kSwapped, 4, "\x1b[31m"}, ExpandCase{kSwapped, 6, "\x1b[33m"},
        ExpandCase{kSwapped, 7, "\x1b[37m"}, ExpandCase{kQuoted, 2, "\x1b[32m"},
        ExpandCase{kQuoted, 9, "\x1b[91m"},
        ExpandCase{"%p1%{0}%/%d,%p1%{0}%m%d,%p1%{4}%m%d", 7, "0,0,3"},
        ExpandCase{"%p1%{2}%*%{1}%-%d %p1%~%d %p1%!%d", 5, "9 -6 0"},
        ExpandCase{"%p1%{3}%&%d%p1%{8}%|%d%p1%{1}%^%d", 6, "2147"},
        ExpandCase{"%p1%{0}%A%d%p1%{0}%O%d%p1%{5}%>%d", 6, "011"},
        ExpandCase{"100%% %p1%d", 0, "100% 0"},
        // A failed test with nothing after it; an %e with no %? before it.
        ExpandCase{"a%p1%t b", 0, "a"}, ExpandCase{"x%e y%;z%p1%d", 4, "xz4"},
        // Anything else is tiparm's.
        ExpandCase{"\x1b[3%p1%{48}%+%cm", 1, std::nullopt},  // %c
        ExpandCase{"%p2%d", 1, std::nullopt}, ExpandCase{"%p1%02d", 1, std::nullopt},
        ExpandCase{"%p1%x", 1, std::nullopt}, ExpandCase{"%i%p1%d", 1, std::nullopt},
        ExpandCase{"%p1%Pa%ga%d", 1, std::nullopt}, ExpandCase{"\x1b[3%dm", 1, std::nullopt},
        ExpandCase{"%p1%s", 1, std::nullopt}, ExpandCase{"%p1%l%d", 1, std::nullopt},
        ExpandCase{"%p1%{}%+%d", 1, std::nullopt}, ExpandCase{"%p1%{12%d", 1, std::nullopt},
        ExpandCase{"%p1%'%'%+%d", 1, std::nullopt}, ExpandCase{"%p1%d%", 1, std::nullopt},
        // A stack that runs dry, one that overflows, and int overflow.
        ExpandCase{"%p1%+%d", 1, std::nullopt},
        ExpandCase{"%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1", 1,
                   std::nullopt},
        ExpandCase{"%{999999999}%{999999999}%*%p1%d", 1, std::nullopt}));

}  // namespace
}  // namespace vt
