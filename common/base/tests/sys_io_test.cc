// The test hook of the system-call layer: what the other tests rely on when
// they inject a failure or record the order of the calls.
#include "sys_io.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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

// Naming an unnamed file in the short-lived child: a rename that fails
// there leaves no file under the temporary name, and its errno comes back;
// a temporary name taken by another file is left to that file.
TEST(SysLinkAndRenameTest, AFailureInTheChildIsReportedAndLeavesNoTemporaryName) {
  test::TempDir dir;
  const char* const temp = ".LIST.abcdef";
  const char* const target = "LIST";
  ASSERT_EQ(mkdir((dir.path + "/" + target).c_str(), 0777), 0);  // no rename over a folder
  const int dir_fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  const int fd = SysOpenUnnamed(dir_fd, 0666);
  if (fd < 0) {
    close(dir_fd);
    GTEST_SKIP() << "no unnamed files on this file system";
  }
  ASSERT_EQ(write(fd, "new", 3), 3);
  errno = 0;
  EXPECT_EQ(SysLinkAndRename(fd, dir_fd, temp, target), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(test::FileNames(dir.path), std::vector<std::string>{"LIST"});

  test::WriteFileBytes(dir.path + "/" + temp, "someone else's");
  errno = 0;
  EXPECT_EQ(SysLinkAndRename(fd, dir_fd, temp, target), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(test::ReadFileBytes(dir.path + "/" + temp), "someone else's");
  close(fd);
  close(dir_fd);
}

}  // namespace
}  // namespace vt
