// The list lock: who holds it, what keeps it and what drops it, and what a
// list's name points at.
#include "list_lock.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "sys_hook_scope.h"
#include "test_files.h"

namespace vt {
namespace {

using test::TempDir;
using test::WriteFileBytes;

int OpenList(const std::string& path) { return open(path.c_str(), O_RDWR | O_CLOEXEC); }

// An empty list file in dir; its path.
std::string EmptyList(const TempDir& dir) {
  std::string path = dir.path + "/PROT_S.DAT";
  WriteFileBytes(path, "");
  return path;
}

// A child process that opened path, took the lock and waits to be killed.
struct Holder {
  pid_t pid = -1;
  explicit Holder(const std::string& path) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid = fork();
    if (pid == 0) {
      const int fd = OpenList(path);
      const char state = LockListFile(fd).state == ListLockState::kLocked ? 'L' : 'x';
      if (write(ready[1], &state, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char state = 0;
    EXPECT_EQ(read(ready[0], &state, 1), 1);
    EXPECT_EQ(state, 'L');
    close(ready[0]);
  }
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~Holder() { Kill(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
};

TEST(ListLock, NamesTheHolderAndIsFreeTheMomentItIsKilled) {
  TempDir dir;
  const std::string path = EmptyList(dir);
  Holder holder(path);
  const int fd = OpenList(path);
  const ListLock held = LockListFile(fd);
  EXPECT_EQ(held.state, ListLockState::kHeld);
  EXPECT_EQ(held.holder, holder.pid);
  holder.Kill();
  EXPECT_EQ(LockListFile(fd).state, ListLockState::kLocked);
  close(fd);
}

TEST(ListLock, MovesWithItsDescriptorAndSurvivesClosingAnotherOne) {
  TempDir dir;
  const std::string path = EmptyList(dir);
  const int first = OpenList(path);
  ASSERT_EQ(LockListFile(first).state, ListLockState::kLocked);
  // Handed over to another descriptor number, as a save does with its file.
  const int moved = fcntl(first, F_DUPFD_CLOEXEC, 0);
  close(first);
  // Opening and closing the file elsewhere in the process (an existence
  // test, say) drops process-owned locks; this one stays.
  close(OpenList(path));
  const int other = OpenList(path);
  EXPECT_EQ(LockListFile(other).state, ListLockState::kHeld);
  close(moved);
  EXPECT_EQ(LockListFile(other).state, ListLockState::kLocked);
  close(other);
}

TEST(ListLock, OpenLockedListRefusesAHeldListWithAPlainExplanation) {
  TempDir dir;
  const std::string path = EmptyList(dir);
  Holder holder(path);
  RecordFile f;
  const IoStatus st = OpenLockedList(f, path, 107);
  EXPECT_EQ(st.code, kErrAccessDenied);
  EXPECT_TRUE(st.plain);
  EXPECT_EQ(st.context,
            path + " is open in another protedit (process " + std::to_string(holder.pid) + ")");
  EXPECT_FALSE(IsOpen(f));
  holder.Kill();
  EXPECT_TRUE(OpenLockedList(f, path, 107).ok());
  EXPECT_TRUE(IsOpen(f));
}

// A file system without record locks (an NFS mount without its lock
// service) refuses them: the list is then opened, and edited, unlocked.
TEST(ListLock, AFileSystemWithoutLocksGivesTheListUnlocked) {
  TempDir dir;
  const std::string path = EmptyList(dir);
  for (const int err : {ENOLCK, EINVAL, EOPNOTSUPP}) {
    test::ScopedSysHook no_locks([err](const SysCallInfo& call) {
      return call.call == SysCall::kFcntlLock ? SysFault{err} : SysFault{};
    });
    RecordFile f;
    EXPECT_TRUE(OpenLockedList(f, path, 107).ok()) << err;
    EXPECT_TRUE(IsOpen(f));
    EXPECT_EQ(LockListFile(f.fd).state, ListLockState::kUnsupported);
  }
}

struct NameCase {
  const char* name;
  void (*change)(const std::string& dir);  // done to dir/LIST after it was opened
  const char* looked_up;                   // the name looked at afterwards
  NameTarget expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ListName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ListName, PointsAtTheOpenFileOrNot) {
  const NameCase& c = GetParam();
  TempDir dir;
  WriteFileBytes(dir.path + "/LIST", "old");
  const int fd = OpenList(dir.path + "/LIST");
  c.change(dir.path);
  EXPECT_EQ(WhatNamePointsAt(dir.path + "/" + c.looked_up, fd), c.expected);
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ListName,
    ::testing::Values(
        NameCase{"Unchanged", [](const std::string&) {}, "LIST", NameTarget::kSameFile},
        NameCase{"SymbolicLink",
                 [](const std::string& d) { ASSERT_EQ(symlink("LIST", (d + "/LINK").c_str()), 0); },
                 "LINK", NameTarget::kSameFile},
        NameCase{"HardLink",
                 [](const std::string& d) {
                   ASSERT_EQ(link((d + "/LIST").c_str(), (d + "/LINK").c_str()), 0);
                 },
                 "LINK", NameTarget::kSameFile},
        NameCase{"RenamedOver",
                 [](const std::string& d) {
                   WriteFileBytes(d + "/NEW", "new");
                   ASSERT_EQ(rename((d + "/NEW").c_str(), (d + "/LIST").c_str()), 0);
                 },
                 "LIST", NameTarget::kOtherFile},
        NameCase{"Removed", [](const std::string& d) { unlink((d + "/LIST").c_str()); }, "LIST",
                 NameTarget::kNoFile}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vt
