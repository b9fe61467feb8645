#include "temp_file.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "sys_io.h"

namespace vt {

namespace {

// What the child of LinkAndRename gave: 0, or -1 with its errno.
int ChildResult(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (!WIFEXITED(status)) {
    errno = EIO;  // killed on its own: the caller removes the temporary name
    return -1;
  }
  errno = WEXITSTATUS(status);
  return errno == 0 ? 0 : -1;
}

// The child's two calls; the hook was asked for them in the parent.
[[noreturn]] void LinkAndRenameInChild(int fd, int dir_fd, const char* temp, const char* target) {
  SetSysHook(nullptr);
  int err = 0;
  if (SysLinkUnnamed(fd, dir_fd, temp) != 0) {
    err = errno;
  } else if (SysRenameAt(dir_fd, temp, target) != 0) {
    err = errno;
    (void)SysUnlinkAt(dir_fd, temp);
  }
  ::_exit(err);  // every errno fits an exit status
}

}  // namespace

bool TempLetters(std::string& letters) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint64_t v = 0;
  if (SysRandomBytes(&v, sizeof v) != 0) return false;
  letters.clear();
  for (int i = 0; i < 6; ++i, v /= 62) letters += kChars[v % 62];
  return true;
}

int MakeTempFile(int dir_fd, char* templ) {
  const std::size_t length = std::strlen(templ);
  if (length < 6) {
    errno = EINVAL;
    return -1;
  }
  std::string letters;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!TempLetters(letters)) return -1;
    std::memcpy(templ + length - 6, letters.data(), 6);
    const int fd = SysCreateExclusive(dir_fd, templ);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int LinkAndRename(int fd, int dir_fd, const char* temp, const char* target) {
  if (SysHookFails(SysCall::kLinkat, fd, temp) || SysHookFails(SysCall::kRename, -1, target)) {
    return -1;
  }
  // The two calls run in a child that no signal reaches but SIGKILL aimed
  // at it: a kill -9 of the program between them cannot leave the new file
  // under its temporary name. The mask, the fork and the wait are made
  // directly: the hook stands for the two calls of the child alone.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  // With SIGCHLD ignored (a parent that ignored it passes that on) the
  // kernel reaps the child itself and leaves no status to wait for: the
  // default action stands in until the child has been waited for.
  struct sigaction child_default {};
  child_default.sa_handler = SIG_DFL;
  struct sigaction child_before {};
  ::sigaction(SIGCHLD, &child_default, &child_before);
  const pid_t pid = ::fork();
  if (pid == 0) LinkAndRenameInChild(fd, dir_fd, temp, target);
  const int fork_err = errno;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  int r = -1;
  if (pid < 0) {
    errno = fork_err;
  } else {
    r = ChildResult(pid);
  }
  const int err = errno;
  ::sigaction(SIGCHLD, &child_before, nullptr);
  errno = err;
  return r;
}

}  // namespace vt
