// The temporary names of a replacement: the named temporary file's maker
// and the link and rename of an unnamed file in a short-lived child.
#include "temp_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_filter.h"
#include "sys_hook_scope.h"
#include "sys_io.h"
#include "test_files.h"

namespace vt {
namespace {

// Naming an unnamed file in the short-lived child: a rename that fails
// there leaves no file under the temporary name, and its errno comes back;
// a temporary name taken by another file is left to that file.
TEST(LinkAndRenameTest, AFailureInTheChildIsReportedAndLeavesNoTemporaryName) {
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
  EXPECT_EQ(LinkAndRename(fd, dir_fd, temp, target), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(test::FileNames(dir.path), std::vector<std::string>{"LIST"});

  test::WriteFileBytes(dir.path + "/" + temp, "someone else's");
  errno = 0;
  EXPECT_EQ(LinkAndRename(fd, dir_fd, temp, target), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(test::ReadFileBytes(dir.path + "/" + temp), "someone else's");
  close(fd);
  close(dir_fd);
}

// Ends a child of EXPECT_EXIT: status 0 when ok, with what it saw on stderr.
[[noreturn]] void ExitReporting(bool ok, int result, int err) {
  std::fprintf(stderr, "result %d, errno %s\n", result, std::strerror(err));
  _exit(ok ? 0 : 1);
}

// An unnamed file in a fresh folder, for LinkAndRename.
struct UnnamedFile {
  test::TempDir dir;
  int dir_fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int fd = dir_fd < 0 ? -1 : SysOpenUnnamed(dir_fd, 0666);
  UnnamedFile() = default;
  ~UnnamedFile() {
    if (fd >= 0) close(fd);
    if (dir_fd >= 0) close(dir_fd);
  }
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;
};

// A fork that fails is the call's failure, with fork's errno; the caller's
// own children are none of its business (an exited one stays to be reaped).
void LinkWithoutFork(const UnnamedFile& f) {
  const pid_t other = fork();
  if (other == 0) _exit(0);
  siginfo_t info{};
  (void)waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT);
#ifdef SYS_fork
  const std::initializer_list<long> forks = {SYS_clone, SYS_clone3, SYS_fork, SYS_vfork};
#else
  const std::initializer_list<long> forks = {SYS_clone, SYS_clone3};
#endif
  if (!test::FilterCalls(forks, SECCOMP_RET_ERRNO | EAGAIN)) _exit(2);
  errno = 0;
  const int r = LinkAndRename(f.fd, f.dir_fd, ".LIST.abcdef", "LIST");
  const int err = errno;
  const bool other_left = waitpid(other, nullptr, WNOHANG) == other;
  ExitReporting(r == -1 && err == EAGAIN && other_left, r, err);
}

// The child killed on its own (here by the kernel at its linkat) is a
// failure, never a status of 0 read from a signal's wait status.
void LinkInAKilledChild(const UnnamedFile& f) {
  const rlimit no_core{0, 0};
  (void)setrlimit(RLIMIT_CORE, &no_core);
  if (!test::FilterCalls({SYS_linkat}, SECCOMP_RET_KILL_PROCESS)) _exit(2);
  errno = 0;
  const int r = LinkAndRename(f.fd, f.dir_fd, ".LIST.abcdef", "LIST");
  const int err = errno;
  ExitReporting(r == -1 && err == EIO, r, err);
}

TEST(LinkAndRenameTest, AChildThatCannotStartOrIsKilledIsAFailure) {
  struct Case {
    const char* name;
    void (*run)(const UnnamedFile&);
    const char* seen;
  };
  const Case cases[] = {
      {"fork fails", LinkWithoutFork, "result -1, errno Resource temporarily unavailable"},
      {"child killed", LinkInAKilledChild, "result -1, errno Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UnnamedFile f;
    if (f.fd < 0) GTEST_SKIP() << "no unnamed files on this file system";
    EXPECT_EXIT(c.run(f), testing::ExitedWithCode(0), c.seen);
    EXPECT_EQ(test::FileNames(f.dir.path), std::vector<std::string>{});
  }
}

// A wait for the child that fails (its status taken by another waiter)
// is the call's failure with that errno, never a wait without end.
void LinkWithTheWaitFailing(const UnnamedFile& f) {
  alarm(5);  // a wait that never ends shows as a death by SIGALRM
  if (!test::FilterCalls({SYS_wait4, SYS_waitid}, SECCOMP_RET_ERRNO | ECHILD)) _exit(2);
  errno = 0;
  const int r = LinkAndRename(f.fd, f.dir_fd, ".LIST.abcdef", "LIST");
  const int err = errno;
  ExitReporting(r == -1 && err == ECHILD, r, err);
}

TEST(LinkAndRenameTest, AWaitThatFailsIsAFailure) {
  const UnnamedFile f;
  if (f.fd < 0) GTEST_SKIP() << "no unnamed files on this file system";
  EXPECT_EXIT(LinkWithTheWaitFailing(f), testing::ExitedWithCode(0), "result -1, errno No child");
}

// The hook is asked once for the linkat and once for the rename, in the
// caller: a fault it gives for a later call must not land in the child.
TEST(LinkAndRenameTest, TheHookIsAskedOnceForEachOfTheTwoCalls) {
  const UnnamedFile f;
  if (f.fd < 0) GTEST_SKIP() << "no unnamed files on this file system";
  int linkats = 0;
  int renames = 0;
  {
    const test::ScopedSysHook hook([&](const SysCallInfo& c) {
      if (c.call == SysCall::kLinkat && ++linkats > 1) return SysFault{EIO};
      if (c.call == SysCall::kRename && ++renames > 1) return SysFault{EIO};
      return SysFault{};
    });
    errno = 0;
    EXPECT_EQ(LinkAndRename(f.fd, f.dir_fd, ".LIST.abcdef", "LIST"), 0) << std::strerror(errno);
  }
  EXPECT_EQ(linkats, 1);
  EXPECT_EQ(renames, 1);
  EXPECT_EQ(test::FileNames(f.dir.path), std::vector<std::string>{"LIST"});
}

// A handled signal while the naming waits for its child (a timer of the
// caller's, a stop and resume): the wait goes on, and the file is named.
TEST(LinkAndRenameTest, ASignalWhileItWaitsForTheChildIsNoFailure) {
  struct sigaction tick {};
  tick.sa_handler = [](int) {};
  sigemptyset(&tick.sa_mask);  // no SA_RESTART: a wait it cuts short gives EINTR
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGALRM, &tick, &old), 0);
  const itimerval often{{0, 200}, {0, 200}};
  const itimerval never{};
  ASSERT_EQ(setitimer(ITIMER_REAL, &often, nullptr), 0);
  int failed = 0;
  int err = 0;
  bool unnamed = true;
  for (int i = 0; i < 100 && unnamed; ++i) {
    const UnnamedFile f;
    unnamed = f.fd >= 0;
    if (unnamed && LinkAndRename(f.fd, f.dir_fd, ".LIST.abcdef", "LIST") != 0) {
      ++failed;
      err = errno;
    }
  }
  setitimer(ITIMER_REAL, &never, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  if (!unnamed) GTEST_SKIP() << "no unnamed files on this file system";
  EXPECT_EQ(failed, 0) << std::strerror(err);
}

// Started with SIGCHLD ignored, as a parent that ignores it leaves a
// program: the naming still learns how its child ended, and the caller
// keeps SIGCHLD ignored.
void LinkWithChildSignalIgnored(const UnnamedFile& f) {
  signal(SIGCHLD, SIG_IGN);
  errno = 0;
  const int r = LinkAndRename(f.fd, f.dir_fd, ".LIST.abcdef", "LIST");
  const int err = errno;
  struct sigaction now {};
  sigaction(SIGCHLD, nullptr, &now);
  ExitReporting(r == 0 && now.sa_handler == SIG_IGN, r, err);
}

TEST(LinkAndRenameTest, NamesTheFileWithTheChildSignalIgnored) {
  const UnnamedFile f;
  if (f.fd < 0) GTEST_SKIP() << "no unnamed files on this file system";
  ASSERT_EQ(write(f.fd, "new", 3), 3);
  EXPECT_EXIT(LinkWithChildSignalIgnored(f), testing::ExitedWithCode(0), "result 0");
  EXPECT_EQ(test::FileNames(f.dir.path), std::vector<std::string>{"LIST"});
  EXPECT_EQ(test::ReadFileBytes(f.dir.path + "/LIST"), "new");
}

// A template with fewer than six places to fill is refused, before any byte
// (in it or before it) is written or any file is made.
TEST(MakeTempFileTest, ATemplateTooShortIsRefusedUntouched) {
  test::TempDir dir;
  const int dir_fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  char buffer[] = "0123456789XXXXX";
  errno = 0;
  EXPECT_EQ(MakeTempFile(dir_fd, buffer + 10), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_STREQ(buffer, "0123456789XXXXX");
  EXPECT_EQ(test::FileNames(dir.path), std::vector<std::string>{});
  close(dir_fd);
}

// Each call makes exactly one new file, 0600, under the template's prefix
// and six letters or digits, a name no other call got; the template holds
// the name made.
TEST(MakeTempFileTest, EachCallMakesOneFreshPrivateFile) {
  test::TempDir dir;
  const int dir_fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  constexpr int kFiles = 200;
  std::vector<std::string> made;
  for (int i = 0; i < kFiles; ++i) {
    char templ[] = ".LIST.XXXXXX";
    const int fd = MakeTempFile(dir_fd, templ);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    close(fd);
    const std::string name = templ;
    ASSERT_EQ(name.size(), 12u) << name;
    EXPECT_TRUE(name.starts_with(".LIST.")) << name;
    EXPECT_TRUE(std::all_of(name.begin() + 6, name.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c));
    })) << name;
    struct stat st {};
    ASSERT_EQ(fstatat(dir_fd, templ, &st, 0), 0) << name;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    made.push_back(name);
  }
  std::sort(made.begin(), made.end());
  EXPECT_EQ(std::adjacent_find(made.begin(), made.end()), made.end()) << "a name given twice";
  EXPECT_EQ(test::FileNames(dir.path).size(), static_cast<std::size_t>(kFiles));
  close(dir_fd);
}

// A name that another program makes between the look-up and the call:
// the temporary-name maker takes other letters and leaves that file alone;
// the link of an unnamed file fails with EEXIST and leaves it alone too.
TEST(TempFileNameTakenTest, ANameThatAppearsJustBeforeTheCallIsLeftToItsOwner) {
  test::TempDir dir;
  const int dir_fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  std::vector<std::string> tried;
  {
    const test::ScopedSysHook hook([&](const SysCallInfo& c) {
      if (c.call == SysCall::kMakeTemp) {
        tried.emplace_back(c.path);
        if (tried.size() <= 2) test::WriteFileBytes(dir.path + "/" + c.path, "another's");
      }
      return SysFault{};
    });
    char templ[] = ".F.XXXXXX";
    const int fd = MakeTempFile(dir_fd, templ);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(tried.size(), 3u);
    EXPECT_EQ(templ, tried[2]);
    EXPECT_NE(tried[0], tried[1]);
    EXPECT_NE(tried[1], tried[2]);
    ASSERT_EQ(write(fd, "mine", 4), 4);
    close(fd);
  }
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(test::ReadFileBytes(dir.path + "/" + tried[i]), "another's");
  EXPECT_EQ(test::ReadFileBytes(dir.path + "/" + tried[2]), "mine");

  const int fd = SysOpenUnnamed(dir_fd, 0600);
  if (fd >= 0) {
    const test::ScopedSysHook hook([&](const SysCallInfo& c) {
      if (c.call == SysCall::kLinkat) test::WriteFileBytes(dir.path + "/LIST", "another's");
      return SysFault{};
    });
    ASSERT_EQ(write(fd, "mine", 4), 4);
    errno = 0;
    EXPECT_EQ(SysLinkUnnamed(fd, dir_fd, "LIST"), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(test::ReadFileBytes(dir.path + "/LIST"), "another's");
    close(fd);
  }
  close(dir_fd);
}

// When every name it tries is taken just before it, the temporary-name
// maker gives up after 100 names with EEXIST, the other files untouched.
TEST(TempFileNameTakenTest, TheTemporaryNameMakerGivesUpAfterAHundredTakenNames) {
  test::TempDir dir;
  const int dir_fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  int tried = 0;
  const test::ScopedSysHook hook([&](const SysCallInfo& c) {
    if (c.call == SysCall::kMakeTemp) {
      ++tried;
      test::WriteFileBytes(dir.path + "/" + c.path, "another's");
    }
    return SysFault{};
  });
  char templ[] = ".F.XXXXXX";
  errno = 0;
  EXPECT_EQ(MakeTempFile(dir_fd, templ), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(tried, 100);
  EXPECT_EQ(test::FileNames(dir.path).size(), 100u);
  close(dir_fd);
}

}  // namespace
}  // namespace vt
