// space run on a terminal on this machine: the table for "/", the argument
// forms, and that a pause really waits.
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "pty_harness.h"
#include "screen_model.h"
#include "screen_rows.h"
#include "test_files.h"

namespace vt::test {
namespace {

constexpr const char* kProgram = SPACE_PROGRAM;
const std::string kHeading = "Drive │  Size  │  Used  │  Free";
const std::string kRule = "──────┼────────┼────────┼──────";
const std::string kUsageText = "Space [Pause time in seconds]";

// In "/", on a terminal of type term_env (TERM=type).
bool Start(PtyChild& child, const std::vector<std::string>& args,
           const char* term_env = "TERM=xterm-256color") {
  PtyOptions options = RunIn(kProgram, "/");
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env = {term_env};
  return StartInPty(child, options);
}

std::int64_t RootFreeBytes() {
  struct statvfs info {};
  if (statvfs("/", &info) != 0) return -1;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize);
}

TEST(SpaceEndToEndTest, DriveCAgreesWithStatvfsOfRoot) {
  struct statvfs root {};
  ASSERT_EQ(statvfs("/", &root), 0);
  const auto total =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(root.f_blocks) * root.f_frsize);
  const std::int64_t free_before = RootFreeBytes();

  PtyChild child;
  ASSERT_TRUE(Start(child, {}));
  ASSERT_TRUE(WaitForExit(child, 5000));
  EXPECT_EQ(child.exit_code, 0);
  const std::int64_t free_after = RootFreeBytes();

  const Screen screen = RenderScreen(child.output);
  ASSERT_GE(screen.lines.size(), 4u) << child.output;
  EXPECT_EQ(LineText(screen, 0), "");
  EXPECT_EQ(LineText(screen, 1), kHeading);
  EXPECT_EQ(LineText(screen, 2), kRule);
  const std::vector<ShownRow> rows = ShownRows(screen);
  ASSERT_FALSE(rows.empty()) << ScreenText(screen);
  EXPECT_EQ(rows[0].letter, 'C');
  EXPECT_EQ(rows[0].size.text, ExpectedCell(total));
  // Others build on this disk meanwhile: free may move a little during the
  // run; the shown number is rounded to half its unit.
  const double slack_k = 64.0 * 1024 + CellKilobytes({1, rows[0].free.unit, ""}) / 2;
  const double low_k = static_cast<double>(std::min(free_before, free_after)) / 1024 - slack_k;
  const double high_k = static_cast<double>(std::max(free_before, free_after)) / 1024 + slack_k;
  EXPECT_GE(CellKilobytes(rows[0].free), low_k) << rows[0].free.text;
  EXPECT_LE(CellKilobytes(rows[0].free), high_k) << rows[0].free.text;
  const double used_k = static_cast<double>(total) / 1024 - CellKilobytes(rows[0].free);
  EXPECT_NEAR(CellKilobytes(rows[0].used), used_k, 2 * slack_k) << rows[0].used.text;

  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_LT(rows[i - 1].letter, rows[i].letter);
    EXPECT_LE(rows[i].letter, 'K');
  }
}

enum class Expect { kTable, kUsage, kWaits };

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  Expect expect;
};

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class SpaceE2eArgumentTest : public testing::TestWithParam<ArgumentCase> {};

// Waiting arguments are checked by the program still running a moment after
// its table; the lengths of the waits are checked by the unit tests.
TEST_P(SpaceE2eArgumentTest, TableUsageOrWait) {
  const ArgumentCase& c = GetParam();
  PtyChild child;
  ASSERT_TRUE(Start(child, c.args));
  if (c.expect == Expect::kWaits) {
    ASSERT_TRUE(WaitForOutput(child, kRule, 5000)) << child.output;
    EXPECT_FALSE(WaitForExit(child, 200)) << "ended without waiting";
    return;
  }
  // Nothing to wait for: a wrong wait (a negative time taken as 62 seconds,
  // say) would run into this timeout.
  ASSERT_TRUE(WaitForExit(child, 3000)) << child.output;
  EXPECT_EQ(child.exit_code, 0);
  const Screen screen = RenderScreen(child.output);
  EXPECT_EQ(LineText(screen, 0), "");
  if (c.expect == Expect::kUsage) {
    EXPECT_EQ(child.output, "\r\n" + kUsageText + "\r\n\r\n");
  } else {
    EXPECT_EQ(LineText(screen, 1), kHeading);
    EXPECT_EQ(LineText(screen, 2), kRule);
    EXPECT_EQ(FindLine(screen, kUsageText), -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, SpaceE2eArgumentTest,
                         testing::Values(ArgumentCase{"Zero", {"0"}, Expect::kTable},
                                         ArgumentCase{"Five", {"5"}, Expect::kWaits},
                                         ArgumentCase{"PlusFive", {"+5"}, Expect::kWaits},
                                         ArgumentCase{"HexUpper", {"$1E"}, Expect::kWaits},
                                         ArgumentCase{"HexLower", {"$1e"}, Expect::kWaits},
                                         ArgumentCase{"Seventy", {"70"}, Expect::kWaits},
                                         ArgumentCase{"Negative", {"-3"}, Expect::kTable},
                                         ArgumentCase{"Letters", {"abc"}, Expect::kUsage},
                                         ArgumentCase{"TrailingLetter", {"5s"}, Expect::kUsage},
                                         ArgumentCase{"DecimalPoint", {"1.5"}, Expect::kUsage},
                                         ArgumentCase{"LoneMinus", {"-"}, Expect::kUsage},
                                         ArgumentCase{"AboveRange", {"32768"}, Expect::kUsage},
                                         ArgumentCase{"BelowRange", {"-32769"}, Expect::kUsage},
                                         ArgumentCase{
                                             "FirstOfTwoCounts", {"3", "9"}, Expect::kWaits},
                                         ArgumentCase{"BadFirstOfTwo", {"x", "3"}, Expect::kUsage}),
                         [](const testing::TestParamInfo<ArgumentCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The standard output of a shell command line.
std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// space --json into a file, checked by jq, a JSON parser of its own: the
// same drives as the table, C: with the sizes of statvfs of "/", used being
// total - free, and nothing on standard error.
TEST(SpaceJsonEndToEndTest, ParsesAndAgreesWithStatvfsAndTheTable) {
  ASSERT_EQ(std::system("command -v jq >/dev/null"), 0)
      << "jq missing: scripts/install-deps installs it";
  TempDir dir;
  const std::string json = dir.path + "/drives.json";
  const std::string command =
      std::string(kProgram) + " --json -3 >" + json + " 2>" + dir.path + "/stderr.txt </dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFileBytes(dir.path + "/stderr.txt"), "");
  const std::string text = ReadFileBytes(json);
  ASSERT_EQ(std::system(("jq -e . " + json + " >/dev/null").c_str()), 0) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.back(), '\n');

  struct statvfs root {};
  ASSERT_EQ(statvfs("/", &root), 0);
  const auto total = static_cast<std::uint64_t>(root.f_blocks) * root.f_frsize;
  EXPECT_EQ(CommandOutput("jq -r '.drives[0] | \"\\(.drive) \\(.mount) \\(.total)\"' " + json),
            "C: / " + std::to_string(total) + "\n");
  EXPECT_EQ(CommandOutput("jq -r '[.drives[] | select(.used != .total - .free)] | length' " + json),
            "0\n");

  PtyChild child;
  ASSERT_TRUE(Start(child, {}));
  ASSERT_TRUE(WaitForExit(child, 5000));
  std::string letters;
  for (const ShownRow& row : ShownRows(RenderScreen(child.output))) {
    letters += std::string(1, row.letter) + ":";
  }
  EXPECT_EQ(CommandOutput("jq -j '.drives[].drive' " + json), letters);
}

// On a terminal too, --json writes the object and nothing else.
TEST(SpaceJsonEndToEndTest, OnATerminalNoEscapeAndNoPause) {
  PtyChild child;
  ASSERT_TRUE(Start(child, {"--json", "30"}));
  ASSERT_TRUE(WaitForExit(child, 3000)) << "it paused";
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_TRUE(child.output.starts_with("{\"drives\": [{\"drive\": \"C:\", \"mount\": \"/\", "))
      << child.output;
  EXPECT_EQ(child.output.find('\x1b'), std::string::npos) << child.output;
  EXPECT_EQ(child.output.find("Drive"), std::string::npos) << child.output;
}

// The JSON is UTF-8 whatever the charset: the charset is the screen's.
TEST(SpaceJsonEndToEndTest, CharsetLeavesItAlone) {
  for (const char* charset : {"--charset=ascii", "--charset=cp437"}) {
    PtyChild child;
    ASSERT_TRUE(Start(child, {charset, "--json"}, "TERM=ansi-bbs"));
    ASSERT_TRUE(WaitForExit(child, 3000));
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_TRUE(child.output.starts_with("{\"drives\": [{\"drive\": \"C:\", \"mount\": \"/\", "))
        << charset << ": " << child.output;
  }
}

TEST(SpaceJsonEndToEndTest, BadPauseTimeIsAUsageError) {
  PtyChild child;
  ASSERT_TRUE(Start(child, {"--json", "abc"}));
  ASSERT_TRUE(WaitForExit(child, 3000));
  EXPECT_EQ(child.exit_code, 2);
  EXPECT_EQ(child.output, "");
  EXPECT_EQ(child.stderr_text, kUsageText + "\n");
}

struct CharsetCase {
  const char* name;
  std::vector<std::string> args;
  const char* term_env;
  std::string bar, rule;  // the heading's bar and the rule under it
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class SpaceE2eCharsetTest : public testing::TestWithParam<CharsetCase> {};

// The table's lines byte for byte: the heading, the rule, and every row's
// bars where the heading has them.
TEST_P(SpaceE2eCharsetTest, TableInTheCharset) {
  const CharsetCase& c = GetParam();
  PtyChild child;
  ASSERT_TRUE(Start(child, c.args, c.term_env));
  ASSERT_TRUE(WaitForExit(child, 5000)) << child.output;
  EXPECT_EQ(child.exit_code, 0);
  std::string top = "\r\nDrive ";
  for (const char* cell : {"  Size  ", "  Used  ", "  Free"}) top.append(c.bar).append(cell);
  top.append("\r\n").append(c.rule).append("\r\n");
  ASSERT_TRUE(child.output.starts_with(top)) << child.output;
  std::string rows = child.output.substr(top.size());
  ASSERT_FALSE(rows.empty());
  while (!rows.empty()) {
    const std::size_t end = rows.find("\r\n");
    ASSERT_NE(end, std::string::npos) << rows;
    const std::string row = rows.substr(0, end);
    rows.erase(0, end + 2);
    // "  C:  " and three cells of plain ASCII, each after a bar.
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
      const std::size_t bar = row.find(c.bar, at);
      parts.push_back(row.substr(at, bar == std::string::npos ? bar : bar - at));
      if (bar == std::string::npos) break;
      at = bar + c.bar.size();
    }
    ASSERT_EQ(parts.size(), 4u) << row;
    EXPECT_EQ(parts[0].size(), 6u) << row;
    for (const std::string& part : parts) {
      for (const char ch : part) EXPECT_TRUE(ch >= ' ' && ch <= '~') << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, SpaceE2eCharsetTest,
    testing::Values(
        CharsetCase{"Cp437",
                    {"--charset=cp437"},
                    "TERM=xterm-256color",
                    "\xB3",
                    "\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4"
                    "\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4"},
        CharsetCase{"Cp437BeforePause",
                    {"--charset", "cp437", "0"},
                    "TERM=xterm-256color",
                    "\xB3",
                    "\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4"
                    "\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4"},
        CharsetCase{"AnsiBbs",
                    {},
                    "TERM=ansi-bbs",
                    "\xB3",
                    "\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4"
                    "\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4"},
        CharsetCase{
            "Ascii", {"--charset=ascii"}, "TERM=ansi-bbs", "|", "------+--------+--------+------"},
        CharsetCase{"Utf8OverAnsiBbs", {"--charset=utf-8"}, "TERM=ansi-bbs", "│", kRule}),
    [](const testing::TestParamInfo<CharsetCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(SpaceEndToEndTest, OneSecondPauseWaitsThenEndsWithZero) {
  const auto start = std::chrono::steady_clock::now();
  PtyChild child;
  ASSERT_TRUE(Start(child, {"1"}));
  ASSERT_TRUE(WaitForOutput(child, kRule, 5000));
  ASSERT_TRUE(WaitForExit(child, 6000));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_GE(elapsed, std::chrono::milliseconds(950));
}

// Ctrl-Z and fg during the pause: the stop does not cut the wait short;
// the program still ends no sooner than the time asked after its table.
TEST(SpaceEndToEndTest, StopAndResumeDuringThePauseDoNotShortenIt) {
  PtyChild child;
  ASSERT_TRUE(Start(child, {"2"}));
  ASSERT_TRUE(WaitForOutput(child, kRule, 5000));
  const auto table_shown = std::chrono::steady_clock::now();
  // The drive rows come out meanwhile, and the pause begins after them.
  ASSERT_FALSE(WaitForOutput(child, "no such text", 300));
  SignalChild(child, SIGTSTP);
  ASSERT_TRUE(WaitForStopped(child));
  SignalChild(child, SIGCONT);
  ASSERT_TRUE(WaitForExit(child, 10000));
  const auto elapsed = std::chrono::steady_clock::now() - table_shown;
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_GE(elapsed, std::chrono::milliseconds(1950));
}

// SIGTERM or SIGHUP during the pause ends it with 128 + the signal, and
// adds no line: the table's last row ended its own line already.
TEST(SpaceEndToEndTest, EndingSignalDuringThePauseAddsNoLine) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    PtyChild child;
    ASSERT_TRUE(Start(child, {"30"}));
    ASSERT_TRUE(WaitForOutput(child, kRule, 5000));
    ASSERT_FALSE(WaitForOutput(child, "no such text", 300));  // the rows, then the pause
    SignalChild(child, sig);
    ASSERT_TRUE(WaitForExit(child, 3000));
    EXPECT_EQ(child.exit_code, 128 + sig);
    ASSERT_TRUE(child.output.ends_with("\r\n")) << child.output;
    EXPECT_FALSE(child.output.ends_with("\r\n\r\n")) << child.output;
  }
}

TEST(SpaceEndToEndTest, CtrlCEndsThePauseAtOnce) {
  PtyChild child;
  ASSERT_TRUE(Start(child, {"30"}));
  ASSERT_TRUE(WaitForOutput(child, kRule, 5000));
  SignalChild(child, SIGINT);
  ASSERT_TRUE(WaitForExit(child, 3000));
  EXPECT_EQ(child.exit_code, 255);
  EXPECT_NE(child.output.find("^C\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vt::test
