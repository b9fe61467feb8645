// The colour escapes libtinfo gives for installed terminal types and for
// entries compiled with tic into a scratch $HOME/.terminfo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "colour.h"
#include "terminfo_colour.h"
#include "test_files.h"

namespace vt {
namespace {

// Sets or unsets one environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name); old != nullptr) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fresh $HOME whose .terminfo holds the types compiled into it.
struct ScratchHome {
  test::TempDir home;
  ScopedEnv set_home{"HOME", home.path.c_str()};
  ScopedEnv no_terminfo{"TERMINFO", nullptr};
  ScopedEnv no_dirs{"TERMINFO_DIRS", nullptr};

  void Compile(const std::string& source) const {
    const std::string file = home.path + "/types.ti";
    test::WriteFileBytes(file, source);
    const std::string command =
        "tic -x -o '" + home.path + "/.terminfo' '" + file + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << source;
  }
};

TEST(TerminfoColour, SixteenColours) {
  ColourEscapes e;
  ASSERT_TRUE(TerminfoColourEscapes("xterm-256color", 1, e));
  EXPECT_EQ(e.foreground[4], "\x1b[31m");  // PC red is ANSI 1
  EXPECT_EQ(e.foreground[9], "\x1b[94m");  // light blue
  EXPECT_EQ(e.foreground[15], "\x1b[97m");
  EXPECT_FALSE(e.bright_by_bold);
  EXPECT_EQ(e.reset, "\x1b(B\x1b[m");
}

// Exactly 16 colours is enough for the bright ones of their own.
TEST(TerminfoColour, ExactlySixteenColoursNeedNoBold) {
  const ScratchHome env;
  env.Compile(
      "vt-sixteen|sixteen colours,\n\tcolors#16, bold=\\E[1m, sgr0=\\E[m,\n"
      "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m,\n");
  ColourEscapes e;
  ASSERT_TRUE(TerminfoColourEscapes("vt-sixteen", 1, e));
  EXPECT_FALSE(e.bright_by_bold);
  EXPECT_EQ(e.foreground[4], "\x1b[31m");
  EXPECT_EQ(e.foreground[9], "\x1b[94m");
}

TEST(TerminfoColour, EightColoursShowTheBrightOnesThroughBold) {
  ColourEscapes e;
  ASSERT_TRUE(TerminfoColourEscapes("linux", 1, e));
  EXPECT_TRUE(e.bright_by_bold);
  EXPECT_EQ(e.foreground[12], "\x1b[31m");  // light red: red ...
  ColourState s;
  EXPECT_EQ(ColourChange(e, s, 12, false), "\x1b[31m\x1b[1m");    // ... and bold
  EXPECT_EQ(ColourChange(e, s, 14, false), "\x1b[33m");           // still bold
  EXPECT_EQ(ColourChange(e, s, 4, false), e.reset + "\x1b[31m");  // bold off needs a reset
}

TEST(TerminfoColour, TypesWithoutColoursGiveNone) {
  ColourEscapes e;
  ASSERT_TRUE(TerminfoColourEscapes("vt100", 1, e));
  for (const std::string& f : e.foreground) EXPECT_EQ(f, "");
  EXPECT_EQ(e.blink, "\x1b[5m");  // the $<2> padding is gone
  EXPECT_EQ(e.reset, "\x1b[m\x0f");
  ColourState s;
  EXPECT_EQ(ColourChange(e, s, 12, true), "\x1b[5m");
  EXPECT_EQ(ColourChange(e, s, 7, false), e.reset);

  ColourEscapes dumb;
  ASSERT_TRUE(TerminfoColourEscapes("dumb", 1, dumb));
  ColourState d;
  EXPECT_EQ(ColourChange(dumb, d, 12, true), "");
}

// A setaf needs a colour count of at least 8 to be used, and a count needs
// a setaf.
TEST(TerminfoColour, ColoursNeedBothSetafAndEightOfThem) {
  const ScratchHome env;
  env.Compile(
      "vt-seven|seven colours,\n\tcolors#7, setaf=\\E[3%p1%dm, sgr0=\\E[m,\n"
      "vt-bg|background only,\n\tcolors#8, setab=\\E[4%p1%dm, sgr0=\\E[m,\n");
  for (const char* type : {"vt-seven", "vt-bg"}) {
    ColourEscapes e;
    ASSERT_TRUE(TerminfoColourEscapes(type, 1, e)) << type;
    for (const std::string& f : e.foreground) EXPECT_EQ(f, "") << type;
    EXPECT_EQ(e.reset, "\x1b[m") << type;
  }
}

// Each lookup leaves libtinfo as it found it, with no terminal set up: a
// later one, the terminfo folders changed in between, finds what they hold.
TEST(TerminfoColour, EachLookupStartsAfresh) {
  ColourEscapes e;
  ASSERT_TRUE(TerminfoColourEscapes("linux", 1, e));
  const ScratchHome env;
  env.Compile("vt-new|compiled after a lookup,\n\tcolors#8, setaf=\\E[3%p1%dm, sgr0=\\E[m,\n");
  ASSERT_TRUE(TerminfoColourEscapes("vt-new", 1, e));
  EXPECT_EQ(e.foreground[4], "\x1b[31m");
  EXPECT_FALSE(e.bright_by_bold);  // no bold to show them with
}

// The console falls back to plain ANSI where this gives false.
TEST(TerminfoColour, UnknownTypesAreRefused) {
  const ScratchHome env;
  ColourEscapes e;
  EXPECT_FALSE(TerminfoColourEscapes("no-such-terminal-type", 1, e));
  // A type that libtinfo refuses leaves nothing set up behind it.
  env.Compile("vt-print|printer,\n\thc, colors#8, setaf=\\E[3%p1%dm,\n");
  EXPECT_FALSE(TerminfoColourEscapes("vt-print", 1, e));
  EXPECT_TRUE(TerminfoColourEscapes("linux", 1, e));
}

TEST(TerminfoColour, PaddingMarksAreDropped) {
  const ScratchHome env;
  env.Compile(
      "vt-pad|padded,\n\tcolors#8, setaf=\\E[3%p1%dm$<5>, sgr0=\\E[m$<2/>, bold=\\E[1m,"
      " blink=\\E[5m$<3*>,\n");
  ColourEscapes e;
  ASSERT_TRUE(TerminfoColourEscapes("vt-pad", 1, e));
  EXPECT_EQ(e.foreground[4], "\x1b[31m");
  EXPECT_EQ(e.reset, "\x1b[m");
  EXPECT_EQ(e.blink, "\x1b[5m");

  // A $ without its < and a < without its $ are the terminal's own bytes.
  env.Compile("vt-marks|marks,\n\tcolors#8, setaf=\\E[3%p1%dm, bold=\\E[<1>m, blink=\\E$[5m>,\n");
  ASSERT_TRUE(TerminfoColourEscapes("vt-marks", 1, e));
  EXPECT_EQ(e.bold, "\x1b[<1>m");
  EXPECT_EQ(e.blink, "\x1b$[5m>");
}

// A setaf that pops a string would have tiparm read a colour number as a
// pointer: the type is refused instead, whatever else it holds.
TEST(TerminfoColour, ColourStringWithStringParametersIsRefused) {
  const ScratchHome env;
  env.Compile(
      "vt-str|string colours,\n\tcolors#8, setaf=\\E[%p1%sm, sgr0=\\E[m,\n"
      "vt-len|length colours,\n\tcolors#8, setaf=\\E[%p1%l%dm, sgr0=\\E[m,\n"
      "vt-num|number colours,\n\tcolors#8, setaf=\\E[3%p1%{48}%+%cm, sgr0=\\E[m,\n");
  ColourEscapes e;
  EXPECT_FALSE(TerminfoColourEscapes("vt-str", 1, e));
  EXPECT_FALSE(TerminfoColourEscapes("vt-len", 1, e));
  ASSERT_TRUE(TerminfoColourEscapes("vt-num", 1, e));
  EXPECT_EQ(e.foreground[4], "\x1b[31m");
}

}  // namespace
}  // namespace vt
