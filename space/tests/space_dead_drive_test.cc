// space beside a drive that never answers: a FUSE mount whose device nobody
// serves, in a private mount namespace (root only). The drive gets no row
// and a line on standard error after the time limit, the drives around it
// keep theirs, and Ctrl-C, SIGTERM and SIGHUP end the wait at once.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "mount_namespace.h"
#include "mount_table.h"
#include "pty_harness.h"
#include "screen_model.h"
#include "screen_rows.h"
#include "test_files.h"

namespace vt::test {
namespace {

constexpr const char* kProgram = SPACE_PROGRAM;
constexpr int kSetupFailed = 76;
constexpr int kNoFuse = 77;  // no /dev/fuse, or FUSE cannot be mounted here

// Runs in the namespace with the program and the work folder: mounts
// "dead", a FUSE file system on a /dev/fuse descriptor that nobody reads
// (every request to it waits for ever), then "disk", a small tmpfs that
// takes a drive letter through its /dev/ source; then becomes space,
// which inherits the FUSE descriptor, so the connection stays up.
constexpr const char* kScript = R"(
PATH="$PATH:/usr/sbin:/sbin"
program=$1
cd "$2" || exit 76
mkdir dead disk || exit 76
exec 3<>/dev/fuse || exit 77
mount -i -t fuse -o fd=3,rootmode=40000,user_id=0,group_id=0 /dev/fuse dead >&2 || exit 77
mount -t tmpfs -o size=1m /dev/vt-test-disk disk >&2 || exit 76
echo entry > disk/file || exit 76
cat /proc/self/mounts > mounts.txt
exec "$program"
)";

constexpr auto kLimit = std::chrono::seconds(2);

// True when a process has its working folder at dir: space and its
// threads run there, so none may be left after it ended.
bool AnyProcessIn(const std::string& dir) {
  bool found = false;
  for (const std::string& name : FileNames("/proc")) {
    if (name[0] < '0' || name[0] > '9') continue;
    char cwd[4096];
    const std::string link = "/proc/" + name + "/cwd";
    const ssize_t n = readlink(link.c_str(), cwd, sizeof cwd);
    if (n > 0 && std::string(cwd, static_cast<std::size_t>(n)) == dir) found = true;
  }
  return found;
}

enum class Ending { kWaitsOut, kCtrlC, kSigterm, kSighup };

struct DeadDriveCase {
  const char* name;
  Ending ending;
  int exit_code;
};

void PrintTo(const DeadDriveCase& c, std::ostream* os) { *os << c.name; }

class SpaceDeadDriveTest : public testing::TestWithParam<DeadDriveCase> {};

TEST_P(SpaceDeadDriveTest, NoRowAfterTheLimitAndSignalsEndTheWait) {
  const DeadDriveCase& c = GetParam();
  const std::string no_namespace = WhyNoMountNamespace();
  if (!no_namespace.empty()) GTEST_SKIP() << no_namespace;

  TempDir dir;
  WriteFileBytes(dir.path + "/setup.sh", kScript);
  PtyChild child;
  PtyOptions options;
  options.argv = {FindUnshare(),          "-m",     "--propagation", "private", "sh",
                  dir.path + "/setup.sh", kProgram, dir.path};
  options.cwd = dir.path;
  ASSERT_TRUE(StartInPty(child, options));

  // The heading and C: come at once, before the dead drive's wait.
  const bool rule_shown = WaitForOutput(child, "──────┼", 5000);
  const auto started = std::chrono::steady_clock::now();
  if (!rule_shown) {
    ASSERT_TRUE(WaitForExit(child, 1000)) << child.stderr_text;
    if (child.exit_code == kNoFuse)
      GTEST_SKIP() << "FUSE cannot be mounted here: " << child.stderr_text;
    FAIL() << "setup ended with " << child.exit_code << ": " << child.stderr_text;
  }
  ASSERT_TRUE(WaitForOutput(child, "  C:  ", 1000)) << child.output;

  const std::vector<std::string> points =
      DriveMountPoints(ParseMountTable(ReadFileBytes(dir.path + "/mounts.txt")), 9);
  std::size_t dead = points.size();
  std::size_t disk = points.size();
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].ends_with("/dead")) dead = i;
    if (points[i].ends_with("/disk")) disk = i;
  }

  if (c.ending != Ending::kWaitsOut) {
    // Some way into the wait (a text that never comes: it only passes time).
    WaitForOutput(child, "\x01", 300);
    ASSERT_FALSE(child.exited) << "ended before the signal";
    const auto sent = std::chrono::steady_clock::now();
    if (c.ending == Ending::kCtrlC) TypeKeys(child, "\x03");
    if (c.ending == Ending::kSigterm) SignalChild(child, SIGTERM);
    if (c.ending == Ending::kSighup) SignalChild(child, SIGHUP);
    ASSERT_TRUE(WaitForExit(child, 1000)) << "the signal did not end the wait";
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(500));
    EXPECT_EQ(child.exit_code, c.exit_code);
    if (c.ending == Ending::kCtrlC) {
      EXPECT_NE(child.output.find("^C\r\n"), std::string::npos);
    }
  } else {
    ASSERT_TRUE(WaitForExit(child, 5000)) << child.output;
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_GE(elapsed, kLimit - std::chrono::milliseconds(100));
    EXPECT_LE(elapsed, kLimit + std::chrono::seconds(1));
    EXPECT_EQ(child.exit_code, 0) << child.stderr_text;

    if (dead >= points.size() || disk >= points.size()) {
      GTEST_SKIP() << "this machine has too many drives for the test's two";
    }
    const char dead_letter = static_cast<char>('C' + dead);
    const char disk_letter = static_cast<char>('C' + disk);
    EXPECT_EQ(child.stderr_text, std::string("space: ") + dead_letter + ": (" + points[dead] +
                                     ") did not answer within 2 s\n");
    std::string letters;
    for (const ShownRow& row : ShownRows(RenderScreen(child.output))) letters += row.letter;
    EXPECT_EQ(letters.find(dead_letter), std::string::npos) << letters;
    EXPECT_NE(letters.find(disk_letter), std::string::npos) << letters;
    EXPECT_EQ(letters.front(), 'C');
  }
  EXPECT_FALSE(AnyProcessIn(dir.path)) << "a process of the run is left";
}

INSTANTIATE_TEST_SUITE_P(Endings, SpaceDeadDriveTest,
                         testing::Values(DeadDriveCase{"WaitsOutTheLimit", Ending::kWaitsOut, 0},
                                         DeadDriveCase{"CtrlC", Ending::kCtrlC, 255},
                                         DeadDriveCase{"Sigterm", Ending::kSigterm, 143},
                                         DeadDriveCase{"Sighup", Ending::kSighup, 129}),
                         [](const testing::TestParamInfo<DeadDriveCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace vt::test
