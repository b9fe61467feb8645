// One board folder mounted twice with sshfs, as two machines would mount a
// share, in a private mount namespace (root only): the kernel keeps each
// FUSE mount's locks to itself, so an editor on each mount opens the list.
// Both say that their lock does not reach the other, and the second Save
// asks before it writes over the first one's. The list holds whole records
// throughout, and nothing is left mounted or running.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "mount_namespace.h"
#include "protedit_session.h"

namespace vt::test {
namespace {

constexpr int kSetupFailed = 76;
constexpr int kNoFuse = 77;   // sshfs could not mount here
constexpr int kNoSshfs = 78;  // sshfs or the SFTP server is not installed

// Mounts DIR/board on DIR/m1 and DIR/m2, each through sshfs -o passive fed
// by its own sftp-server over two FIFOs (no daemon listens anywhere), with
// sshfs's caches off, so that each mount sees the other's writes at once.
// Writes its pid to DIR/ready once both are mounted, then waits for
// DIR/stop and unmounts both; the servers end with their mounts.
constexpr const char* kScript = R"(
PATH="$PATH:/usr/sbin:/sbin"
cd "$1" || exit 76
server=
for s in /usr/lib/openssh/sftp-server /usr/lib/sftp-server; do
  [ -x "$s" ] && server=$s && break
done
[ -n "$server" ] && command -v sshfs >/dev/null && command -v fusermount3 >/dev/null || exit 78
mkdir m1 m2 && mkfifo to1 from1 to2 from2 || exit 76
for n in 1 2; do
  "$server" < to$n > from$n &
  sshfs -f -o passive,dir_cache=no,attr_timeout=0,entry_timeout=0 ":$PWD/board" m$n \
    > to$n < from$n &
done
tries=0
until grep -q " $PWD/m1 " /proc/self/mountinfo && grep -q " $PWD/m2 " /proc/self/mountinfo; do
  tries=$((tries + 1))
  [ $tries -gt 50 ] && { kill $(jobs -p) 2>/dev/null; exit 77; }
  sleep 0.1
done
echo $$ > ready
while [ ! -e stop ]; do sleep 0.1; done
fusermount3 -u m1 && fusermount3 -u m2 || exit 76
wait
grep -q " $PWD/m" /proc/self/mountinfo && exit 76
exit 0
)";

const std::string kNotice =
    "protedit: PROT_S.DAT lies on fuse.sshfs, whose locks do not reach other mounts or "
    "machines: another editor there is not kept out.\n";

// An editor in the namespace of the process pid, in folder dir there.
PtyOptions EditorIn(const std::string& pid, const std::string& dir) {
  PtyOptions options;
  // The folder is entered once in the namespace (nsenter's --wd opens it
  // before, where the mount is not).
  options.argv = {"/usr/bin/nsenter",        "-t", pid,          "-m", "/bin/sh", "-c",
                  R"(cd "$0" && exec "$1")", dir,  PROTEDIT_PATH};
  return options;
}

TEST(ProteditSharedFolderTest, EditorsOnTwoMountsAreToldAndTheSecondSaveAsks) {
  const std::string no_namespace = WhyNoMountNamespace();
  if (!no_namespace.empty()) GTEST_SKIP() << no_namespace;
  ASSERT_EQ(access("/usr/bin/nsenter", X_OK), 0) << "nsenter (util-linux) is missing";
  TempDir dir;
  ASSERT_EQ(mkdir(PathIn(dir.path, "board").c_str(), 0755), 0);
  WriteDefaultFiles(PathIn(dir.path, "board"));
  WriteFileBytes(PathIn(dir.path, "setup.sh"), kScript);
  PtyChild mounts;
  // However the test ends, the mounts go and their servers with them.
  struct Unmount {
    PtyChild& mounts;
    std::string stop;
    ~Unmount() {
      if (mounts.exited) return;
      WriteFileBytes(stop, "");
      EXPECT_TRUE(WaitForExit(mounts, 10000)) << "the mounts did not end";
    }
  } unmount{mounts, PathIn(dir.path, "stop")};
  PtyOptions options;
  options.argv = ScriptInMountNamespace(PathIn(dir.path, "setup.sh"), {dir.path});
  ASSERT_TRUE(StartInPty(mounts, options));
  const std::string ready = PathIn(dir.path, "ready");
  for (int i = 0; i < 100 && !FileExists(ready) && !mounts.exited; ++i) {
    WaitForOutput(mounts, "\x01", 100);  // only passes time
  }
  if (mounts.exited && mounts.exit_code == kNoFuse) GTEST_SKIP() << "no FUSE here";
  if (mounts.exited && mounts.exit_code == kNoSshfs) {
    FAIL() << "sshfs or sftp-server missing: scripts/install-deps installs them";
  }
  ASSERT_TRUE(FileExists(ready)) << mounts.exit_code << ": " << mounts.stderr_text;
  std::string pid = ReadFileBytes(ready);
  pid.erase(pid.find_last_not_of('\n') + 1);

  PtyChild first;
  PtyChild second;
  ASSERT_TRUE(StartInPty(first, EditorIn(pid, PathIn(dir.path, "m1"))));
  ASSERT_TRUE(StartInPty(second, EditorIn(pid, PathIn(dir.path, "m2"))));
  std::size_t first_from = 0;
  std::size_t second_from = 0;
  // Both open the list at once: neither keeps the other out.
  EXPECT_TRUE(DriveSteps(first, first_from, {{" Batch Down: ", "s"}, {"elete: ", ""}}))
      << first.output << first.stderr_text;
  EXPECT_TRUE(DriveSteps(second, second_from, {{" Batch Down: ", "s"}, {"elete: ", ""}}))
      << second.output << second.stderr_text;
  // The first adds an entry and saves; then the second does.
  EXPECT_TRUE(DriveSteps(first, first_from,
                         {{"", "Ax\rMine\rM.EXE\rm\r"}, {"elete: ", "S"}, {"elete: ", "Qn"}}))
      << first.output;
  EXPECT_TRUE(WaitForExit(first, 5000)) << first.output;
  EXPECT_TRUE(DriveSteps(second, second_from,
                         {{"", "Ay\rTheirs\rT.EXE\rt\r"},
                          {"elete: ", "S"},
                          {" PROT_S.DAT since it was loaded. Write over it? ", "n"},
                          {"elete: ", "Qn"}}))
      << second.output;
  EXPECT_TRUE(WaitForExit(second, 5000));
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(first.stderr_text, kNotice);
  EXPECT_EQ(second.stderr_text, kNotice);

  const std::string list = ReadFileBytes(PathIn(dir.path, "board/PROT_S.DAT"));
  EXPECT_EQ(list.size() % RecordBytes(DefaultEntry()).size(), 0u);
  const std::vector<Entry> mine = {DefaultEntry(), {"X", "Mine", "M.EXE", " m"}};
  EXPECT_EQ(ReadEntries(PathIn(dir.path, "board/PROT_S.DAT")), mine);

  WriteFileBytes(PathIn(dir.path, "stop"), "");
  ASSERT_TRUE(WaitForExit(mounts, 10000)) << "the mounts did not end";
  EXPECT_EQ(mounts.exit_code, 0) << "still mounted, or an unmount failed: " << mounts.stderr_text;
}

}  // namespace
}  // namespace vt::test
