// space run on a terminal on this machine: the table for "/", the argument
// forms, and that a pause really waits.
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "pty_harness.h"
#include "screen_model.h"
#include "screen_rows.h"

namespace vt::test {
namespace {

constexpr const char* kProgram = SPACE_PROGRAM;
const std::string kHeading = "Drive │  Size  │  Used  │  Free";
const std::string kRule = "──────┼────────┼────────┼──────";
const std::string kUsageText = "Space [Pause time in seconds]";

bool Start(PtyChild& child, const std::vector<std::string>& args) {
  PtyOptions options;
  options.argv = {kProgram};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = "/";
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
  // Others build on this disk meanwhile: free may move a little during the run.
  const double slack_k = 64.0 * 1024 + (rows[0].free.unit == 'M' ? 512.0 : 0.5);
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
