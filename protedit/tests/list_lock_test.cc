// The list lock: who holds it, what keeps it and what drops it, and what a
// list's name points at.
#include "list_lock.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "protocol_file.h"
#include "protocol_records.h"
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

bool TakeEditorsLock(int fd) { return LockListFile(fd).state == ListLockState::kLocked; }

// A child process that opened path, took the lock (the editor's, unless
// take says otherwise) and waits to be killed.
struct Holder {
  pid_t pid = -1;
  explicit Holder(const std::string& path, bool (*take)(int fd) = TakeEditorsLock) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid = fork();
    if (pid == 0) {
      const int fd = OpenList(path);
      const char state = take(fd) ? 'L' : 'x';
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

struct flock Range(short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return lock;
}

// Readers lock records, editors the guard byte far above them: a reader's
// shared lock of anything below the guard is granted while an editor holds
// the list.
TEST(ListLock, KeepsOutEditorsButNotReadersSharedLocks) {
  TempDir dir;
  const std::string path = EmptyList(dir);
  Holder holder(path);
  const int fd = OpenList(path);
  for (const struct flock& lock :
       {Range(F_RDLCK, 0, off_t{107}), Range(F_RDLCK, 0, off_t{1} << 32),
        Range(F_RDLCK, 0, kListGuardOffset), Range(F_RDLCK, kListGuardOffset - 1, 1)}) {
    struct flock classic = lock;
    EXPECT_EQ(fcntl(fd, F_SETLK, &classic), 0) << lock.l_start << "+" << lock.l_len;
    struct flock ofd = lock;
    EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &ofd), 0) << lock.l_start << "+" << lock.l_len;
  }
  // The guard byte itself is the editor's.
  struct flock guard = Range(F_RDLCK, kListGuardOffset, 1);
  EXPECT_EQ(fcntl(fd, F_SETLK, &guard), -1);
  close(fd);
}

// Earlier releases took an OFD write lock on [0, kListTagOffset), which
// holds the guard byte: either keeps the other out.
TEST(ListLock, AnEarlierReleaseAndThisOneKeepEachOtherOut) {
  TempDir dir;
  const std::string path = EmptyList(dir);
  const int old_release = OpenList(path);
  const int ours = OpenList(path);
  struct flock old_lock = Range(F_WRLCK, 0, kListTagOffset);
  ASSERT_EQ(fcntl(old_release, F_OFD_SETLK, &old_lock), 0);
  EXPECT_EQ(LockListFile(ours).state, ListLockState::kHeld);
  old_lock.l_type = F_UNLCK;
  ASSERT_EQ(fcntl(old_release, F_OFD_SETLK, &old_lock), 0);
  ASSERT_EQ(LockListFile(ours).state, ListLockState::kLocked);
  old_lock.l_type = F_WRLCK;
  EXPECT_EQ(fcntl(old_release, F_OFD_SETLK, &old_lock), -1);
  close(old_release);
  close(ours);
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

// Another editor's Save renames a new list into place between our open and
// our lock: the lock is taken on the file the name points at then, or the
// list is refused when that file is held; a held stale file does not
// count. A list removed in between is not found.
TEST(ListLock, OpenLockedListLocksTheFileRenamedInBetweenOrRefusesIt) {
  struct Case {
    const char* name;
    bool old_held;
    bool new_held;
    bool removed = false;
  };
  for (const Case& c : {Case{"both free", false, false}, Case{"old one held", true, false},
                        Case{"new one held", false, true}, Case{"removed", false, false, true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = EmptyList(dir);
    const std::string fresh = dir.path + "/NEW";
    WriteFileBytes(fresh, "new");
    std::unique_ptr<Holder> old_holder;
    std::unique_ptr<Holder> new_holder;
    if (c.old_held) old_holder = std::make_unique<Holder>(path);
    if (c.new_held) new_holder = std::make_unique<Holder>(fresh);
    bool renamed = false;
    RecordFile f;
    IoStatus st;
    {
      test::ScopedSysHook rename_first([&](const SysCallInfo& call) {
        if (call.call == SysCall::kFcntlLock && !renamed) {
          renamed = true;
          EXPECT_EQ(c.removed ? unlink(path.c_str()) : rename(fresh.c_str(), path.c_str()), 0);
        }
        return SysFault{};
      });
      st = OpenLockedList(f, path, 107);
    }
    ASSERT_TRUE(renamed);
    if (c.removed) {
      EXPECT_EQ(st.code, kErrFileNotFound);
      EXPECT_FALSE(IsOpen(f));
      continue;
    }
    if (c.new_held) {
      EXPECT_EQ(st.code, kErrAccessDenied);
      EXPECT_EQ(st.context, path + " is open in another protedit (process " +
                                std::to_string(new_holder->pid) + ")");
      EXPECT_FALSE(IsOpen(f));
      continue;
    }
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(WhatNamePointsAt(path, f.fd), NameTarget::kSameFile);
    const int other = OpenList(path);
    EXPECT_EQ(LockListFile(other).state, ListLockState::kHeld) << "the new list is not locked";
    close(other);
  }
}

// A lock in the way that is not an editor's tag (a classic read lock of
// exactly the tag byte) is named as another program's: with its process
// where the lock has one, without for an open-file-description lock.
TEST(ListLock, NamesAnotherProgramsLockAsWhatItIs) {
  struct Case {
    const char* name;
    bool (*take)(int fd);  // in a child process
    bool with_process;
  };
  const Case cases[] = {
      {"whole-file read lock",
       [](int fd) {
         struct flock lock = Range(F_RDLCK, 0, 0);
         return fcntl(fd, F_SETLK, &lock) == 0;
       },
       true},
      {"write lock of the guard byte",
       [](int fd) {
         struct flock lock = Range(F_WRLCK, kListGuardOffset, 1);
         return fcntl(fd, F_SETLK, &lock) == 0;
       },
       true},
      {"open-file-description lock of the whole file",
       [](int fd) {
         struct flock lock = Range(F_RDLCK, 0, 0);
         return fcntl(fd, F_OFD_SETLK, &lock) == 0;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = EmptyList(dir);
    Holder holder(path, c.take);
    RecordFile f;
    const IoStatus st = OpenLockedList(f, path, 107);
    EXPECT_EQ(st.code, kErrAccessDenied);
    std::string expected = path + " is locked by another program";
    if (c.with_process) expected += " (process " + std::to_string(holder.pid) + ")";
    EXPECT_EQ(st.context, expected);
    EXPECT_FALSE(IsOpen(f));
  }
}

// A name that another program replaces again every time it is opened is
// given up after 10 tries, not followed for ever.
TEST(ListLock, OpenLockedListGivesUpOnANameThatKeepsChanging) {
  TempDir dir;
  const std::string path = EmptyList(dir);
  const std::string fresh = dir.path + "/NEW";
  int renames = 0;
  RecordFile f;
  IoStatus st;
  {
    test::ScopedSysHook rename_each_time([&](const SysCallInfo& call) {
      if (call.call == SysCall::kFcntlLock) {
        WriteFileBytes(fresh, "new");
        EXPECT_EQ(rename(fresh.c_str(), path.c_str()), 0);
        ++renames;
      }
      return SysFault{};
    });
    st = OpenLockedList(f, path, 107);
  }
  EXPECT_EQ(st.code, kErrAccessDenied);
  EXPECT_EQ(st.context, path + " kept changing while it was opened (10 tries)");
  EXPECT_FALSE(IsOpen(f));
  EXPECT_GE(renames, 10);
  EXPECT_LE(renames, 40);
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

// The one writer of list files, as Save, --import and the first start use
// it, without a console: the new list is in place, open and locked before
// it took the name; a failed write gives its step and leaves the old list
// and no other name.
TEST(ListWrite, PutsTheListInPlaceLockedOrLeavesTheOldOne) {
  TempDir dir;
  const std::string path = dir.path + "/PROT_S.DAT";
  ProtocolEntry entries[2] = {DefaultEntry(), DefaultEntry()};
  Assign(entries[1].letter, "Z");
  FileReplacement r;
  ListWriteStep step = ListWriteStep::kCommit;
  ListLockState locked = ListLockState::kUnsupported;
  ASSERT_TRUE(WriteListFile(r, path, entries, 2, -1, step, [&](const ListLock& lock, int fd) {
                locked = lock.state;
                EXPECT_EQ(fd, r.file.fd);
              }).ok());
  EXPECT_EQ(locked, ListLockState::kLocked);
  const std::vector<test::Entry> written = test::ReadEntries(path);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1].letter, "Z");
  const int other = OpenList(path);
  EXPECT_EQ(LockListFile(other).state, ListLockState::kHeld);
  close(other);

  const std::string before = test::ReadFileBytes(path);
  FileReplacement failed;
  {
    const test::ScopedSysHook hook([](const SysCallInfo& c) {
      return c.call == SysCall::kWrite ? SysFault{EIO} : SysFault{};
    });
    EXPECT_FALSE(WriteListFile(failed, path, entries, 1, -1, step).ok());
  }
  EXPECT_EQ(step, ListWriteStep::kWrite);
  EXPECT_EQ(test::ReadFileBytes(path), before);
  EXPECT_EQ(test::FileNames(dir.path), std::vector<std::string>{"PROT_S.DAT"});
}

}  // namespace
}  // namespace vt
