// space beside a drive stuck in the kernel: a FUSE file system whose server
// takes the statfs request and never answers, so the call waits in the
// kernel where no signal reaches it, in a private mount namespace (root
// only). space still ends after the time limit with status 0, its table and
// a line on standard error; the drive gets no row, the drive after it keeps
// its own; a stop and resume does not shorten the wait; Ctrl-C, SIGTERM
// and SIGHUP end it at once; and under
// --json the output pipe reaches its end although the probe is still stuck.
// A drive whose statfs fails at once is listed without sizes.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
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
constexpr const char* kServer = FUSE_STALL_SERVER;
constexpr int kSetupFailed = 76;
constexpr int kNoFuse = 77;  // no /dev/fuse, or FUSE cannot be mounted here

// Runs in the namespace with the program, the server, the mode and the work
// folder: mounts "stall", the FUSE file system whose statfs never answers,
// then "disk", a small tmpfs that takes a drive letter through its /dev/
// source. Then becomes space ("table"), or runs space --json into a pipe
// that it reads to its end ("json"), keeping space's status in json.status;
// "failing" is "json" with a FUSE file system whose statfs fails at once.
constexpr const char* kScript = R"(
PATH="$PATH:/usr/sbin:/sbin"
program=$1
server=$2
mode=$3
cd "$4" || exit 76
mkdir stall disk || exit 76
if [ "$mode" = failing ]; then
  "$server" "$PWD/stall" "$PWD" fail >&2 || exit $?
  mode=json
else
  "$server" "$PWD/stall" "$PWD" >&2 || exit $?
fi
mount -t tmpfs -o size=1m /dev/vt-test-disk disk >&2 || exit 76
echo entry > disk/file || exit 76
cat /proc/self/mountinfo > mounts.txt
if [ "$mode" = json ]; then
  { "$program" --json; echo $? > json.status; } | cat > json.txt
  exit 0
fi
[ "$mode" = json-wait ] && exec "$program" --json
exec "$program"
)";

// The swapped folder: "trap/disk" is the stalling FUSE file system (first
// in the table, so space waits on it in its child), "top/disk" a tmpfs
// after it, which space queries itself. While space waits on the first,
// the folder "top" above the tmpfs's mount point is swapped for a link to
// "trap", so that "top/disk" now names the FUSE file system, whose statfs
// already sleeps. Then space --json is waited for.
constexpr const char* kSwapScript = R"(
PATH="$PATH:/usr/sbin:/sbin"
program=$1
server=$2
cd "$3" || exit 76
mkdir -p trap/disk top/disk || exit 76
"$server" "$PWD/trap/disk" "$PWD" >&2 || exit $?
mount -t tmpfs -o size=1m /dev/vt-test-disk top/disk >&2 || exit 76
echo entry > top/disk/file || exit 76
"$program" --json > json.txt &
space=$!
sleep 0.5
mv top top.real && ln -s trap top || exit 76
wait $space
echo $? > json.status
)";

constexpr auto kLimit = std::chrono::seconds(2);

// True when a process has its working folder at dir: space and its probes
// run there (the server does not).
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

enum class Ending {
  kWaitsOut,
  kStopResume,
  kJson,
  kCtrlC,
  kSigterm,
  kSighup,
  kSizesFail,
  kJsonCtrlC
};

// One test per ending (not a parameterised one, so that each has a plain
// name for the list of tests CI may see skipped where FUSE is missing).
class SpaceStuckDriveTest : public testing::Test {
 protected:
  void Run(Ending ending, int exit_code);

  // The server goes, which ends the probe stuck in it; then no process of
  // the run may be left.
  void TearDown() override {
    if (dir_ == nullptr) return;
    const std::string pid_text = ReadFileBytes(dir_->path + "/server.pid");
    if (!pid_text.empty()) kill(std::stoi(pid_text), SIGKILL);
    bool left = AnyProcessIn(dir_->path);
    for (int i = 0; i < 30 && left; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      left = AnyProcessIn(dir_->path);
    }
    EXPECT_FALSE(left) << "a process of the run is left after the server went";
  }

  std::unique_ptr<TempDir> dir_;
};

void SpaceStuckDriveTest::Run(Ending ending, int exit_code) {
  const std::string no_namespace = WhyNoMountNamespace();
  if (!no_namespace.empty()) GTEST_SKIP() << no_namespace;

  dir_ = std::make_unique<TempDir>();
  const std::string& dir = dir_->path;
  WriteFileBytes(dir + "/setup.sh", kScript);
  PtyChild child;
  PtyOptions options;
  const char* mode = ending == Ending::kJson        ? "json"
                     : ending == Ending::kSizesFail ? "failing"
                     : ending == Ending::kJsonCtrlC ? "json-wait"
                                                    : "table";
  options.argv = ScriptInMountNamespace(dir + "/setup.sh", {kProgram, kServer, mode, dir});
  options.cwd = dir;
  ASSERT_TRUE(StartInPty(child, options));

  if (ending == Ending::kJson) {
    // The script ends when the pipe behind space --json does: the stuck
    // probe must not hold it open.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitForExit(child, 5000)) << "the pipe was held open: " << child.stderr_text;
    if (child.exit_code == kNoFuse) GTEST_SKIP() << "no FUSE here: " << child.stderr_text;
    ASSERT_EQ(child.exit_code, 0) << child.stderr_text;
    EXPECT_LE(std::chrono::steady_clock::now() - started, kLimit + std::chrono::seconds(2));
    EXPECT_EQ(ReadFileBytes(dir + "/json.status"), "0\n");
    const std::string json = ReadFileBytes(dir + "/json.txt");
    EXPECT_EQ(json.find("/stall\""), std::string::npos) << json;
    EXPECT_NE(json.find("/disk\""), std::string::npos) << json;
    EXPECT_NE(child.stderr_text.find("/stall) did not answer within 2 s\n"), std::string::npos)
        << child.stderr_text;
    EXPECT_TRUE(FileExists(dir + "/statfs-taken"));
    return;
  }
  if (ending == Ending::kSizesFail) {
    // Ready (it has an entry), so listed, but with no sizes.
    ASSERT_TRUE(WaitForExit(child, 5000)) << child.stderr_text;
    if (child.exit_code == kNoFuse) GTEST_SKIP() << "no FUSE here: " << child.stderr_text;
    ASSERT_EQ(child.exit_code, 0) << child.stderr_text;
    EXPECT_EQ(ReadFileBytes(dir + "/json.status"), "0\n");
    const std::string json = ReadFileBytes(dir + "/json.txt");
    EXPECT_NE(
        json.find("/stall\", \"type\": \"fuse\", \"total\": null, \"used\": null, \"free\": null}"),
        std::string::npos)
        << json;
    EXPECT_NE(json.find("/disk\", \"type\": \"tmpfs\", \"total\": 1048576"), std::string::npos)
        << json;
    return;
  }

  if (ending == Ending::kJsonCtrlC) {
    // Some way into the wait; nothing is written before the end.
    WaitForOutput(child, "\x01", 500);
    ASSERT_FALSE(child.exited) << child.exit_code << ": " << child.stderr_text;
    TypeKeys(child, "\x03");
    ASSERT_TRUE(WaitForExit(child, 1000)) << "Ctrl-C did not end the wait";
    if (child.exit_code == kNoFuse) GTEST_SKIP() << "no FUSE here: " << child.stderr_text;
    EXPECT_EQ(child.exit_code, exit_code) << child.stderr_text;
    EXPECT_EQ(child.output.find('{'), std::string::npos) << child.output;
    return;
  }

  // The heading and C: come at once, before the stuck drive's wait.
  const bool rule_shown = WaitForOutput(child, "──────┼", 5000);
  const auto started = std::chrono::steady_clock::now();
  if (!rule_shown) {
    ASSERT_TRUE(WaitForExit(child, 1000)) << child.stderr_text;
    if (child.exit_code == kNoFuse) GTEST_SKIP() << "no FUSE here: " << child.stderr_text;
    FAIL() << "setup ended with " << child.exit_code << ": " << child.stderr_text;
  }
  ASSERT_TRUE(WaitForOutput(child, "  C:  ", 1000)) << child.output;

  std::vector<MountInfo> mounts;
  ASSERT_TRUE(ReadMountInfo((dir + "/mounts.txt").c_str(), mounts));
  const std::vector<std::string> points = DriveMountPoints(mounts, 9);
  std::size_t stall = points.size();
  std::size_t disk = points.size();
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].ends_with("/stall")) stall = i;
    if (points[i].ends_with("/disk")) disk = i;
  }

  if (ending == Ending::kStopResume) {
    // Ctrl-Z and fg some way into the wait: the wait for the stuck drive,
    // cut short by the stop's handler, goes on to its limit.
    WaitForOutput(child, "\x01", 300);
    ASSERT_FALSE(child.exited) << "ended before the stop";
    SignalChild(child, SIGTSTP);
    ASSERT_TRUE(WaitForStopped(child, 1000));
    SignalChild(child, SIGCONT);
  } else if (ending != Ending::kWaitsOut) {
    // Some way into the wait (a text that never comes: it only passes time).
    WaitForOutput(child, "\x01", 300);
    ASSERT_FALSE(child.exited) << "ended before the signal";
    const auto sent = std::chrono::steady_clock::now();
    if (ending == Ending::kCtrlC) TypeKeys(child, "\x03");
    if (ending == Ending::kSigterm) SignalChild(child, SIGTERM);
    if (ending == Ending::kSighup) SignalChild(child, SIGHUP);
    ASSERT_TRUE(WaitForExit(child, 1000)) << "the signal did not end the wait";
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(500));
    EXPECT_EQ(child.exit_code, exit_code);
    if (ending == Ending::kCtrlC) {
      // Once: the probe child is in the terminal's process group too, but it
      // runs no handler of the program.
      const std::size_t first = child.output.find("^C\r\n");
      EXPECT_NE(first, std::string::npos) << child.output;
      EXPECT_EQ(child.output.find("^C", first + 1), std::string::npos) << child.output;
    }
    return;
  }

  ASSERT_TRUE(WaitForExit(child, 5000)) << child.output;
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_GE(elapsed, kLimit - std::chrono::milliseconds(100));
  EXPECT_LE(elapsed, kLimit + std::chrono::seconds(1));
  EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
  EXPECT_TRUE(FileExists(dir + "/statfs-taken")) << "the server never took statfs";

  if (stall >= points.size() || disk >= points.size()) {
    GTEST_SKIP() << "this machine has too many drives for the test's two";
  }
  const char stall_letter = static_cast<char>('C' + stall);
  const char disk_letter = static_cast<char>('C' + disk);
  EXPECT_EQ(child.stderr_text, std::string("space: ") + stall_letter + ": (" + points[stall] +
                                   ") did not answer within 2 s\n");
  std::string letters;
  for (const ShownRow& row : ShownRows(RenderScreen(child.output))) letters += row.letter;
  EXPECT_EQ(letters.find(stall_letter), std::string::npos) << letters;
  EXPECT_NE(letters.find(disk_letter), std::string::npos) << letters;
  EXPECT_EQ(letters.front(), 'C');
}

TEST_F(SpaceStuckDriveTest, WaitsOutTheLimitAndEndsWithItsTable) { Run(Ending::kWaitsOut, 0); }
TEST_F(SpaceStuckDriveTest, AStopAndResumeGoOnWithTheWait) { Run(Ending::kStopResume, 0); }
TEST_F(SpaceStuckDriveTest, JsonOutputPipeReachesItsEnd) { Run(Ending::kJson, 0); }
TEST_F(SpaceStuckDriveTest, CtrlCEndsTheWait) { Run(Ending::kCtrlC, 255); }
TEST_F(SpaceStuckDriveTest, SigtermEndsTheWait) { Run(Ending::kSigterm, 143); }
TEST_F(SpaceStuckDriveTest, SighupEndsTheWait) { Run(Ending::kSighup, 129); }
TEST_F(SpaceStuckDriveTest, ADriveWhoseSizesFailIsListedWithoutThem) { Run(Ending::kSizesFail, 0); }
TEST_F(SpaceStuckDriveTest, CtrlCEndsTheJsonWaitWith255) { Run(Ending::kJsonCtrlC, 255); }

// A folder above a local drive's mount point swapped for a link into the
// stalling file system while space waits: the link is not followed, so the
// drive is no longer a ready one and space ends after the one wait.
TEST_F(SpaceStuckDriveTest, AFolderSwappedForALinkIsNotFollowed) {
  const std::string no_namespace = WhyNoMountNamespace();
  if (!no_namespace.empty()) GTEST_SKIP() << no_namespace;
  dir_ = std::make_unique<TempDir>();
  const std::string& dir = dir_->path;
  WriteFileBytes(dir + "/swap.sh", kSwapScript);
  PtyChild child;
  PtyOptions options;
  options.argv = ScriptInMountNamespace(dir + "/swap.sh", {kProgram, kServer, dir});
  options.cwd = dir;
  ASSERT_TRUE(StartInPty(child, options));
  ASSERT_TRUE(WaitForExit(child, 6000)) << "space followed the link into the stalled drive";
  if (child.exit_code == kNoFuse) GTEST_SKIP() << "no FUSE here: " << child.stderr_text;
  ASSERT_EQ(child.exit_code, 0) << child.stderr_text;
  EXPECT_EQ(ReadFileBytes(dir + "/json.status"), "0\n");
  const std::string json = ReadFileBytes(dir + "/json.txt");
  EXPECT_TRUE(json.starts_with(R"({"drives": [{"drive": "C:")")) << json;
  EXPECT_EQ(json.find("/disk\""), std::string::npos) << json;
  EXPECT_NE(child.stderr_text.find("/trap/disk) did not answer within 2 s\n"), std::string::npos)
      << child.stderr_text;
}

}  // namespace
}  // namespace vt::test
