// Programs started with standard input closed, as from a cron job or a
// service without a terminal on its input. space and userconv read no keys
// and must do their whole work; protedit meets the end of its keyboard and
// ends as Ctrl-C does. Nothing the operator owns may change beyond the
// program's own result, and no descriptor may stand in for the missing
// input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "board_files.h"
#include "plain_run.h"
#include "pty_harness.h"
#include "screen_model.h"
#include "test_files.h"

namespace vt::test {
namespace {

using ::testing::HasSubstr;

PtyChild RunClosedInput(const TempDir& dir, std::vector<std::string> argv) {
  PtyOptions o;
  o.argv = std::move(argv);
  o.cwd = dir.path;
  o.stdin_closed = true;
  PtyChild child;
  EXPECT_TRUE(StartInPty(child, o));
  EXPECT_TRUE(WaitForExit(child, 10000)) << "the program did not end";
  return child;
}

TEST(FaultInputClosed, SpaceWritesItsTable) {
  TempDir dir;
  const PtyChild child = RunClosedInput(dir, {SpacePath()});
  EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
  const std::string text = ScreenText(RenderScreen(child.output));
  EXPECT_THAT(text, HasSubstr("Drive \u2502  Size  \u2502  Used  \u2502  Free"));
  EXPECT_THAT(text, HasSubstr("  C:  \u2502"));
  EXPECT_TRUE(Snapshot(dir.path).empty()) << "space wrote a file";
}

// The pause is a plain wait: it neither reads the closed input nor spins.
TEST(FaultInputClosed, SpacePausesWithoutSpinning) {
  TempDir dir;
  PlainRunOptions o;
  o.argv = {SpacePath(), "1"};
  o.cwd = dir.path;
  o.stdin_closed = true;
  const auto start = std::chrono::steady_clock::now();
  const PlainRunResult r = RunPlain(o);
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_GE(waited, std::chrono::milliseconds(950));
  EXPECT_LT(r.cpu_seconds, 0.3) << "the pause spun";
}

TEST(FaultInputClosed, UserconvConvertsEveryRecord) {
  TempDir dir;
  WriteUsers(dir.path, 25);
  const std::string users = Snapshot(dir.path).at("USERS");
  const PtyChild child = RunClosedInput(dir, {UserconvPath()});
  EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
  const std::string text = ScreenText(RenderScreen(child.output));
  EXPECT_THAT(text, HasSubstr("User #20"));
  EXPECT_THAT(text, HasSubstr("should be renamed to USERS"));
  const FolderSnapshot after = Snapshot(dir.path);
  ASSERT_EQ(after.size(), 2U) << "files besides USERS and USERSNEW were left";
  EXPECT_EQ(after.at("USERS"), users);
  EXPECT_EQ(ReadFileBytes(dir.path + "/USERSNEW").size(), 25U * 797U);
}

TEST(FaultInputClosed, ProteditEndsAsCtrlCAndChangesNothing) {
  TempDir dir;
  WriteProtocolFiles(dir.path);
  const FolderSnapshot before = Snapshot(dir.path);
  const PtyChild child = RunClosedInput(dir, {ProteditPath()});
  EXPECT_EQ(child.exit_code, 255) << child.stderr_text;
  EXPECT_THAT(ScreenText(RenderScreen(child.output)), HasSubstr("^C"));
  EXPECT_EQ(Snapshot(dir.path), before);
}

}  // namespace
}  // namespace vt::test
