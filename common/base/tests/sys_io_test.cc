// The test hook of the system-call layer: what the other tests rely on when
// they inject a failure or record the order of the calls.
#include "sys_io.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "call_filter.h"
#include "sys_hook_scope.h"
#include "test_files.h"

namespace vt {
namespace {

TEST(SysHookTest, FailsShortensAndTracesCalls) {
  test::TempDir dir;
  const std::string path = dir.path + "/F";
  std::vector<SysCall> calls;
  int fail_open = 0;
  std::size_t write_cap = kSysNoCap;
  std::size_t read_cap = kSysNoCap;
  test::ScopedSysHook hook([&](const SysCallInfo& c) {
    calls.push_back(c.call);
    SysFault f;
    if (c.call == SysCall::kOpen) f.err = fail_open;
    if (c.call == SysCall::kWrite) f.max_bytes = write_cap;
    if (c.call == SysCall::kRead) f.max_bytes = read_cap;
    return f;
  });

  fail_open = EMFILE;
  errno = 0;
  EXPECT_EQ(SysOpen(path.c_str(), O_RDWR | O_CREAT, 0600), -1);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "an injected failure makes no call";

  fail_open = 0;
  const int fd = SysOpen(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  write_cap = 3;  // each write(2) moves 3 bytes; the loop still finishes
  EXPECT_EQ(SysWriteFull(fd, "abcdefgh", 8).bytes, 8U);
  write_cap = 0;  // a write that moves nothing ends the loop short
  EXPECT_EQ(SysWriteFull(fd, "ijk", 3).bytes, 0U);
  write_cap = kSysNoCap;
  ASSERT_EQ(SysLseek(fd, 0, SEEK_SET), 0);
  read_cap = 0;  // an early end of file
  char buf[8];
  const Transfer short_read = SysReadFull(fd, buf, sizeof buf);
  EXPECT_EQ(short_read.bytes, 0U);
  EXPECT_EQ(short_read.err, 0);
  read_cap = 5;
  EXPECT_EQ(SysReadFull(fd, buf, sizeof buf).bytes, 8U);
  EXPECT_EQ(std::string(buf, 8), "abcdefgh");
  EXPECT_EQ(SysClose(fd), 0);

  const std::vector<SysCall> expected = {SysCall::kOpen,  SysCall::kOpen,  SysCall::kWrite,
                                         SysCall::kWrite, SysCall::kWrite, SysCall::kWrite,
                                         SysCall::kLseek, SysCall::kRead,  SysCall::kRead,
                                         SysCall::kRead,  SysCall::kClose};
  EXPECT_EQ(calls, expected);
}

TEST(SysHookTest, InjectedCloseStillClosesTheDescriptor) {
  test::TempDir dir;
  const int fd = SysOpen((dir.path + "/F").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  {
    test::ScopedSysHook hook([](const SysCallInfo& c) {
      return c.call == SysCall::kClose ? SysFault{EIO} : SysFault{};
    });
    EXPECT_EQ(SysClose(fd), EIO);
  }
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor is gone";
}

// The attribute calls ask for the length first: a failure there is the
// call's failure, with its errno, and never a length.
TEST(SysXattrTest, ReadsAttributesAndReportsFailures) {
  std::string out;
  errno = 0;
  EXPECT_EQ(SysListXattr(-1, out), -1);
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_EQ(SysGetXattr(-1, "user.board", out), -1);
  EXPECT_EQ(errno, EBADF);

  test::TempDir dir;
  const int fd = SysOpen((dir.path + "/F").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  errno = 0;
  EXPECT_EQ(SysGetXattr(fd, "user.none", out), -1);
  EXPECT_TRUE(errno == ENODATA || errno == ENOTSUP) << errno;
  if (SysSetXattr(fd, "user.board", "kept") == 0) {
    ASSERT_EQ(SysGetXattr(fd, "user.board", out), 0);
    EXPECT_EQ(out, "kept");
    ASSERT_EQ(SysListXattr(fd, out), 0);
    EXPECT_NE(out.find(std::string("user.board", sizeof "user.board")), std::string::npos);
  }
  EXPECT_EQ(SysClose(fd), 0);
}

// An attribute that another program makes longer between the call that
// measures it and the one that fetches it (the real fetch then fails with
// ERANGE): it is measured again, and the longer value comes back whole.
TEST(SysXattrTest, AnAttributeThatGrowsBetweenTheTwoCallsIsFetchedAgain) {
  test::TempDir dir;
  const int fd = SysOpen((dir.path + "/F").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  if (SysSetXattr(fd, "user.board", "short") != 0) {
    close(fd);
    GTEST_SKIP() << "no user attributes on this file system";
  }
  const std::string longer(300, 'L');
  const std::string long_name = "user." + std::string(200, 'n');
  for (const SysCall call : {SysCall::kGetXattr, SysCall::kListXattr}) {
    SCOPED_TRACE(call == SysCall::kGetXattr ? "fgetxattr" : "flistxattr");
    ASSERT_EQ(fsetxattr(fd, "user.board", "short", 5, 0), 0);
    (void)fremovexattr(fd, long_name.c_str());
    int asked = 0;
    const test::ScopedSysHook hook([&](const SysCallInfo& c) {
      if (c.call == call && ++asked == 2) {  // the fetch, after the measure
        if (call == SysCall::kGetXattr) {
          (void)fsetxattr(fd, "user.board", longer.data(), longer.size(), 0);
        } else {
          (void)fsetxattr(fd, long_name.c_str(), "x", 1, 0);
        }
      }
      return SysFault{};
    });
    std::string out;
    if (call == SysCall::kGetXattr) {
      ASSERT_EQ(SysGetXattr(fd, "user.board", out), 0) << std::strerror(errno);
      EXPECT_EQ(out, longer);
    } else {
      ASSERT_EQ(SysListXattr(fd, out), 0) << std::strerror(errno);
      EXPECT_NE(out.find(long_name), std::string::npos);
    }
    EXPECT_GE(asked, 4) << "not measured again";
  }
  close(fd);
}

// The writer sleeps while the pipe is full: it tries again only when the
// reader has made room, never in a loop of refused writes.
TEST(SysWriteFullTest, WaitsForRoomOnAFullNonBlockingDescriptor) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(fcntl(p[1], F_SETFL, O_NONBLOCK), 0);
  const std::string data(4 * 65536 + 7, 'x');  // more than the pipe holds
  std::string got;
  const int capacity = fcntl(p[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  std::atomic<int> writes{0};
  std::thread reader([&] {
    int queued = 0;
    while (ioctl(p[0], FIONREAD, &queued) == 0 && queued < capacity) {
      std::this_thread::yield();  // the pipe fills first, however long that takes
    }
    // Full: a writer that spun would try thousands of times meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(SysReadToEnd(p[0], got));
  });
  Transfer t;
  {
    test::ScopedSysHook count([&](const SysCallInfo& c) {
      if (c.call == SysCall::kWrite) ++writes;
      return SysFault{};
    });
    t = SysWriteFull(p[1], data.data(), data.size());
  }
  close(p[1]);
  reader.join();
  close(p[0]);
  EXPECT_EQ(t.err, 0);
  EXPECT_EQ(t.bytes, data.size());
  EXPECT_EQ(got, data);
  // One try when the pipe takes more, each read of the reader giving room.
  EXPECT_LT(writes.load(), 200);
}

// A link's target whole, however long; a name that is no link, or none, is
// a failure with the system's error.
TEST(SysReadLinkAtTest, TheWholeTargetOrTheError) {
  test::TempDir dir;
  const int dir_fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  const std::string long_target = std::string(700, 'a') + "/PROT_S.DAT";
  ASSERT_EQ(symlink(long_target.c_str(), (dir.path + "/long").c_str()), 0);
  ASSERT_EQ(symlink("PROT_R.DAT", (dir.path + "/short").c_str()), 0);
  test::WriteFileBytes(dir.path + "/plain", "");
  std::string target;
  ASSERT_TRUE(SysReadLinkAt(dir_fd, "long", target));
  EXPECT_EQ(target, long_target);
  ASSERT_TRUE(SysReadLinkAt(dir_fd, "short", target));
  EXPECT_EQ(target, "PROT_R.DAT");
  for (const auto& [name, err] : {std::pair{"plain", EINVAL}, std::pair{"none", ENOENT}}) {
    errno = 0;
    EXPECT_FALSE(SysReadLinkAt(dir_fd, name, target)) << name;
    EXPECT_EQ(errno, err) << name;
  }
  close(dir_fd);
}

// A folder with one file F ("data", mode 0600) and a link L to it, open as
// dir_fd, for the wrappers' retry table.
struct RetryFolder {
  test::TempDir dir;
  int dir_fd = -1;
  int fd = -1;  // F, open for reading and writing
  bool linked = false;
  RetryFolder() {
    test::WriteFileBytes(dir.path + "/F", "data");
    linked =
        chmod((dir.path + "/F").c_str(), 0600) == 0 && symlink("F", (dir.path + "/L").c_str()) == 0;
    dir_fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fd = openat(dir_fd, "F", O_RDWR | O_CLOEXEC);
  }
  ~RetryFolder() {
    close(fd);
    close(dir_fd);
  }
  RetryFolder(const RetryFolder&) = delete;
  RetryFolder& operator=(const RetryFolder&) = delete;
  std::string Path(const char* name) const { return dir.path + "/" + name; }
};

// Each wrapper that retries, interrupted twice before its call began (as a
// stop and resume interrupts it on a slow file system): it makes the real
// call the third time and gives its real result, never EINTR.
TEST(SysRetryTest, EachRetryingCallIsMadeAfterInterruptions) {
  struct Case {
    const char* name;
    SysCall call;
    // Makes the call; true when it gave the real result.
    bool (*run)(RetryFolder& f);
  };
  // clang-format off
  const Case cases[] = {
      {"open", SysCall::kOpen, [](RetryFolder& f) {
         const int fd = SysOpen(f.Path("N").c_str(), O_RDWR | O_CREAT, 0600);
         return fd >= 0 && close(fd) == 0 && test::FileExists(f.Path("N")); }},
      {"openat", SysCall::kOpen, [](RetryFolder& f) {
         const int fd = SysOpenAt(f.dir_fd, "F", O_RDONLY);
         char c = 0;
         return fd >= 0 && read(fd, &c, 1) == 1 && c == 'd' && close(fd) == 0; }},
      {"fsync", SysCall::kFsync, [](RetryFolder& f) { return SysFsync(f.fd) == 0; }},
      {"fstat", SysCall::kFstat, [](RetryFolder& f) {
         struct stat st {};
         return SysFstat(f.fd, st) == 0 && st.st_size == 4; }},
      {"fchmod", SysCall::kFchmod, [](RetryFolder& f) {
         struct stat st {};
         return SysFchmod(f.fd, 0640) == 0 && fstat(f.fd, &st) == 0 && (st.st_mode & 0777) == 0640; }},
      {"fchown", SysCall::kFchown, [](RetryFolder& f) { return SysFchown(f.fd, getuid(), getgid()) == 0; }},
      {"renameat", SysCall::kRename, [](RetryFolder& f) {
         return SysRenameAt(f.dir_fd, "F", "G") == 0 && test::FileExists(f.Path("G")); }},
      {"unlinkat", SysCall::kUnlink, [](RetryFolder& f) {
         return SysUnlinkAt(f.dir_fd, "F") == 0 && !test::FileExists(f.Path("F")); }},
      {"fstatat", SysCall::kLstat, [](RetryFolder& f) {
         struct stat st {};
         return SysStatAt(f.dir_fd, "L", st) == 0 && S_ISLNK(st.st_mode); }},
      {"readlinkat", SysCall::kLstat, [](RetryFolder& f) {
         std::string target;
         return SysReadLinkAt(f.dir_fd, "L", target) && target == "F"; }},
      {"dup", SysCall::kDup, [](RetryFolder& f) {
         const int fd = SysDup(f.fd);
         return fd >= 0 && (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0 && close(fd) == 0; }},
      {"fcntl lock", SysCall::kFcntlLock, [](RetryFolder& f) {
         struct flock lock {};
         lock.l_type = F_WRLCK;
         lock.l_whence = SEEK_SET;
         return SysFcntlLock(f.fd, F_OFD_SETLK, lock) == 0; }},
      {"ftruncate", SysCall::kFtruncate, [](RetryFolder& f) {
         return SysFtruncate(f.fd, 2) == 0 && test::ReadFileBytes(f.Path("F")) == "da"; }},
      {"fstatvfs", SysCall::kStatvfs, [](RetryFolder& f) {
         unsigned long long bytes = 0;
         return SysFreeSpace(f.fd, bytes) == 0 && bytes > 0; }},
      {"fallocate", SysCall::kFallocate, [](RetryFolder& f) {
         return SysReserveSpace(f.fd, 8192) == 0 || errno == EOPNOTSUPP; }},
      {"sync_file_range", SysCall::kStartWriteback, [](RetryFolder& f) {
         return SysStartWriteback(f.fd, 0, 4) == 0; }},
      {"O_EXCL", SysCall::kMakeTemp, [](RetryFolder& f) {
         const int fd = SysCreateExclusive(f.dir_fd, ".F.abcdef");
         return fd >= 0 && close(fd) == 0 && test::FileExists(f.Path(".F.abcdef")); }},
      {"O_TMPFILE", SysCall::kOpenUnnamed, [](RetryFolder& f) {
         const int fd = SysOpenUnnamed(f.dir_fd, 0600);
         return (fd >= 0 && close(fd) == 0) || errno == EOPNOTSUPP; }},
      {"fsetxattr", SysCall::kSetXattr, [](RetryFolder& f) {
         return SysSetXattr(f.fd, "user.board", "kept") == 0 || errno == ENOTSUP; }},
      {"flistxattr", SysCall::kListXattr, [](RetryFolder& f) {
         std::string names;
         return SysListXattr(f.fd, names) == 0; }},
      {"fgetxattr", SysCall::kGetXattr, [](RetryFolder& f) {
         std::string value;
         return SysGetXattr(f.fd, "user.none", value) == -1 && (errno == ENODATA || errno == ENOTSUP); }},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RetryFolder f;
    ASSERT_GE(f.fd, 0);
    ASSERT_TRUE(f.linked);
    int tries = 0;
    std::vector<int> told_fds;
    const test::ScopedSysHook hook([&](const SysCallInfo& call) {
      SysFault fault;
      if (call.call == c.call) {
        fault.interrupted = ++tries <= 2;
        told_fds.push_back(call.fd);
      }
      return fault;
    });
    errno = 0;
    EXPECT_TRUE(c.run(f)) << std::strerror(errno);
    EXPECT_GE(tries, 3) << "the call was not tried again";
    // The hook is told the call's own descriptor, or -1 for a call by name.
    for (const int fd : told_fds) EXPECT_TRUE(fd == f.fd || fd == -1) << "told descriptor " << fd;
  }
}

// A whole-buffer read and write, each interrupted after part of the
// transfer and then before any byte of the next part: both go on to the
// end, every byte once and in order.
TEST(SysRetryTest, AWholeBufferTransferGoesOnAfterEachKindOfInterruption) {
  const std::string data = "0123456789abcdefghij";
  // Try by try: a part moved (the cap), then nothing moved (interrupted).
  const std::vector<SysFault> tries = {SysFault{0, 3}, SysFault{0, kSysNoCap, true}, SysFault{0, 5},
                                       SysFault{0, kSysNoCap, true}, SysFault{0, kSysNoCap, true}};
  for (const SysCall call : {SysCall::kWrite, SysCall::kRead}) {
    SCOPED_TRACE(call == SysCall::kRead ? "read" : "write");
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    if (call == SysCall::kRead) {
      ASSERT_EQ(write(p[1], data.data(), data.size()), 20);
    }
    std::size_t next = 0;
    const test::ScopedSysHook hook([&](const SysCallInfo& c) {
      return c.call == call && next < tries.size() ? tries[next++] : SysFault{};
    });
    std::string got(data.size(), '\0');
    const Transfer t = call == SysCall::kRead ? SysReadFull(p[0], got.data(), got.size())
                                              : SysWriteFull(p[1], data.data(), data.size());
    EXPECT_EQ(t.err, 0) << std::strerror(t.err);
    EXPECT_EQ(t.bytes, data.size());
    EXPECT_EQ(next, tries.size());
    if (call == SysCall::kWrite) {
      ASSERT_EQ(read(p[0], got.data(), got.size()), 20);
    }
    EXPECT_EQ(got, data);
    close(p[0]);
    close(p[1]);
  }
}

TEST(SysDirectoryNamesTest, GivesEveryNameButDotAndDotDot) {
  test::TempDir dir;
  for (const char* name : {"a", ".x", "..."}) test::WriteFileBytes(dir.path + "/" + name, "");
  std::vector<std::string> names;
  ASSERT_TRUE(SysDirectoryNames(dir.path.c_str(), names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"...", ".x", "a"}));

  names.clear();
  errno = 0;
  EXPECT_FALSE(SysDirectoryNames((dir.path + "/none").c_str(), names));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace vt
