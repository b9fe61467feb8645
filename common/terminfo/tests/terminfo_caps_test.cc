// The console's own read of terminfo entries against libtinfo's: wherever
// it answers, it must answer exactly as setupterm does.
#include <gtest/gtest.h>
#include <term.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "colour.h"
#include "terminfo_caps.h"
#include "test_files.h"

namespace vt {

void PrintTo(const TerminfoCaps& c, std::ostream* os) {
  *os << "{gn " << c.is_generic << ", hc " << c.is_hard_copy << ", cmdch "
      << c.has_command_character << ", colors " << c.colours << ", setaf "
      << ::testing::PrintToString(c.setaf) << ", bold " << ::testing::PrintToString(c.bold)
      << ", blink " << ::testing::PrintToString(c.blink) << ", sgr0 "
      << ::testing::PrintToString(c.sgr0) << "}";
}

namespace {

using test::TempDir;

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

// The plain search: no TERMINFO, no TERMINFO_DIRS, $HOME a fresh folder
// whose .terminfo the fixtures below fill with tic.
struct PlainSearch {
  TempDir home;
  ScopedEnv set_home{"HOME", home.path.c_str()};
  ScopedEnv no_terminfo{"TERMINFO", nullptr};
  ScopedEnv no_dirs{"TERMINFO_DIRS", nullptr};
  ScopedEnv no_cc{"CC", nullptr};

  void Compile(const std::string& source) const {
    const std::string file = home.path + "/types.ti";
    test::WriteFileBytes(file, source);
    const std::string command = "tic -o '" + home.path + "/.terminfo' '" + file + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << source;
  }
};

TEST(TerminfoCaps, PositionsAreTheStandardOnes) {
  EXPECT_STREQ(boolnames[kGenericTypeFlag], "gn");
  EXPECT_STREQ(boolnames[kHardCopyFlag], "hc");
  EXPECT_STREQ(numnames[kMaxColoursNumber], "colors");
  EXPECT_STREQ(strnames[kCommandCharacterString], "cmdch");
  EXPECT_STREQ(strnames[kBlinkString], "blink");
  EXPECT_STREQ(strnames[kBoldString], "bold");
  EXPECT_STREQ(strnames[kResetString], "sgr0");
  EXPECT_STREQ(strnames[kSetForegroundString], "setaf");
}

TEST(TerminfoCaps, EveryInstalledTypeReadsAsLibtinfoReadsIt) {
  const PlainSearch env;
  std::vector<std::string> types;
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    for (const std::string& letter : test::FileNames(dir)) {
      for (const std::string& name : test::FileNames(std::string(dir) + "/" + letter)) {
        types.push_back(name);
      }
    }
  }
  ASSERT_FALSE(types.empty());
  int read_directly = 0;
  for (const std::string& type : types) {
    TerminfoCaps library;
    if (!LibraryTerminfoCaps(type.c_str(), 1, library)) continue;  // gn, hc
    TerminfoCaps direct;
    ASSERT_TRUE(ReadTerminfoCaps(type.c_str(), direct)) << type;
    EXPECT_EQ(direct, library) << type;
    ++read_directly;
    // The console's expansion of the colour string, where it covers it.
    for (int colour = 0; colour < 256 && !library.setaf.empty(); ++colour) {
      std::string own;
      if (!ExpandNumberCapability(library.setaf, colour, own)) continue;
      const char* expected = tiparm(library.setaf.c_str(), colour);
      ASSERT_NE(expected, nullptr) << type;
      EXPECT_EQ(own, expected) << type << " colour " << colour;
    }
  }
  EXPECT_GT(read_directly, 0);
}

// A colour string the console's expansion leaves alone still gives the
// colours, through tiparm.
TEST(TerminfoCaps, ColourStringsBeyondTheExpansionGoToTiparm) {
  const PlainSearch env;
  env.Compile("vt-char|t,\n\tcolors#8, setaf=\\E[3%p1%{48}%+%cm, bold=\\E[1m, sgr0=\\E[m,\n");
  ColourEscapes escapes;
  ASSERT_TRUE(TerminfoColourEscapes("vt-char", 1, escapes));
  EXPECT_EQ(escapes.foreground[4], "\x1b[31m");  // PC red, ANSI 1
  EXPECT_EQ(escapes.foreground[9], "\x1b[34m");  // light blue: blue, and bold
}

struct FixtureCase {
  const char* name;
  const char* source;  // one type, named vt-test (renamed vt-NAME)
  bool read_directly;  // or left to libtinfo
  const char* cc;      // $CC during the read
};

class TerminfoFixture : public ::testing::TestWithParam<FixtureCase> {};

// Wherever the direct read answers, the caps and the escapes built from them
// are setupterm's; where it declines, the escapes are still setupterm's.
TEST_P(TerminfoFixture, MatchesLibtinfo) {
  const FixtureCase& c = GetParam();
  const PlainSearch env;
  const std::string type = std::string("vt-") + c.name;
  std::string source = c.source;
  source.replace(0, std::string("vt-test").size(), type);
  env.Compile(source);
  const ScopedEnv cc("CC", c.cc);
  TerminfoCaps library;
  const bool library_ok = LibraryTerminfoCaps(type.c_str(), 1, library);
  TerminfoCaps direct;
  ASSERT_EQ(ReadTerminfoCaps(type.c_str(), direct), c.read_directly);
  if (c.read_directly) {
    ASSERT_TRUE(library_ok);
    EXPECT_EQ(direct, library);
  }
  ColourEscapes escapes;
  EXPECT_EQ(TerminfoColourEscapes(type.c_str(), 1, escapes), library_ok);
}

INSTANTIATE_TEST_SUITE_P(
    Types, TerminfoFixture,
    ::testing::Values(
        FixtureCase{"Padding",
                    "vt-test|t,\n\tcolors#8, setaf=\\E[3%p1%dm$<5>, sgr0=\\E[m$<2/>,"
                    " bold=\\E[1m, blink=\\E[5m$<3*>,\n",
                    true, nullptr},
        FixtureCase{"Cancelled", "vt-test|t,\n\tsetaf@, blink@, use=xterm-256color,\n", true,
                    nullptr},
        FixtureCase{"WideNumbers", "vt-test|t,\n\tcolors#0x10000, setaf=\\E[3%p1%dm,\n", true,
                    nullptr},
        FixtureCase{"NoStrings", "vt-test|t,\n\tam,\n", true, nullptr},
        FixtureCase{"Generic", "vt-test|t,\n\tgn, colors#8, setaf=\\E[3%p1%dm,\n", false, nullptr},
        FixtureCase{"HardCopy", "vt-test|t,\n\thc, colors#8, setaf=\\E[3%p1%dm,\n", false, nullptr},
        FixtureCase{"CommandCharacter", "vt-test|t,\n\tcmdch=@, colors#8, setaf=@[3%p1%dm,\n", true,
                    nullptr},
        FixtureCase{"CommandCharacterWithCC", "vt-test|t,\n\tcmdch=@, colors#8, setaf=@[3%p1%dm,\n",
                    false, "!"}),
    [](const ::testing::TestParamInfo<FixtureCase>& p) { return p.param.name; });

TEST(TerminfoCaps, HomeEntryComesBeforeTheSystemOne) {
  const PlainSearch env;
  env.Compile("xterm|shadow,\n\tcolors#8, setaf=\\E[3%p1%dm, sgr0=\\E[0m,\n");
  TerminfoCaps direct;
  ASSERT_TRUE(ReadTerminfoCaps("xterm", direct));
  EXPECT_EQ(direct.sgr0, "\x1b[0m");
  TerminfoCaps library;
  ASSERT_TRUE(LibraryTerminfoCaps("xterm", 1, library));
  EXPECT_EQ(direct, library);
}

TEST(TerminfoCaps, OtherSearchesAndOddNamesAreLeftToLibtinfo) {
  const PlainSearch env;
  TerminfoCaps caps;
  EXPECT_TRUE(ReadTerminfoCaps("xterm", caps));
  for (const char* name : {"", ".", "..", "x/xterm", "xterm:vt100", "no-such-type"}) {
    EXPECT_FALSE(ReadTerminfoCaps(name, caps)) << name;
  }
  {
    const ScopedEnv terminfo("TERMINFO", "/usr/share/terminfo");
    EXPECT_FALSE(ReadTerminfoCaps("xterm", caps));
  }
  {
    const ScopedEnv dirs("TERMINFO_DIRS", "/usr/share/terminfo");
    EXPECT_FALSE(ReadTerminfoCaps("xterm", caps));
  }
  const ScopedEnv term("TERM", "xterm-256color");
  ASSERT_TRUE(ReadTerminfoCaps(nullptr, caps));
  EXPECT_EQ(caps.colours, 256);
}

TEST(TerminfoCaps, MalformedEntriesAreRefused) {
  std::string entry;
  for (const char* dir : {"/lib/terminfo", "/usr/share/terminfo"}) {
    entry = test::ReadFileBytes(std::string(dir) + "/x/xterm-256color");
    if (!entry.empty()) break;
  }
  ASSERT_GT(entry.size(), 12U);
  TerminfoCaps whole;
  ASSERT_TRUE(ParseTerminfoEntry(entry, whole));
  EXPECT_EQ(whole.colours, 256);
  // A cut entry is refused, or (cut in its extended part) read the same.
  for (std::size_t n = 0; n < entry.size(); ++n) {
    TerminfoCaps part;
    if (ParseTerminfoEntry(std::string_view(entry).substr(0, n), part)) {
      EXPECT_EQ(part, whole) << n;
    }
  }
  // One header field set to a value no sound entry has.
  struct Damage {
    std::size_t field;  // 0 magic, 1 name bytes, 2 flags, 3 numbers, 4 strings, 5 table bytes
    int value;
  };
  for (const Damage d : {Damage{0, 0433}, Damage{1, -5}, Damage{2, 0x7fff}, Damage{5, 1}}) {
    std::string bad = entry;
    bad[2 * d.field] = static_cast<char>(d.value & 0xff);
    bad[2 * d.field + 1] = static_cast<char>((d.value >> 8) & 0xff);
    TerminfoCaps caps;
    EXPECT_FALSE(ParseTerminfoEntry(bad, caps)) << d.field;
  }
  // The first two present strings' offsets swapped: libtinfo reads such an
  // entry, but tic never lays one out so, and it is left to libtinfo.
  const auto field = [&](std::size_t i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(entry[2 * i]) |
                                    static_cast<unsigned char>(entry[2 * i + 1]) << 8);
  };
  std::size_t at = 12 + field(1) + field(2);
  at += at % 2 + field(3) * (field(0) == 0432 ? 2 : 4);
  std::vector<std::size_t> present;
  for (std::size_t i = 0; i < field(4) && present.size() < 2; ++i) {
    if (static_cast<signed char>(entry[at + 2 * i + 1]) >= 0) present.push_back(at + 2 * i);
  }
  ASSERT_EQ(present.size(), 2U);
  std::string swapped = entry;
  std::swap(swapped[present[0]], swapped[present[1]]);
  std::swap(swapped[present[0] + 1], swapped[present[1] + 1]);
  TerminfoCaps caps;
  EXPECT_FALSE(ParseTerminfoEntry(swapped, caps));
}

}  // namespace
}  // namespace vt
