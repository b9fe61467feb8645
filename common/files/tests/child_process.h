// Runs a piece of a test in a forked child, for what must not touch the
// test process itself: a lower file-size limit, or an unprivileged user (so
// permission failures happen also when the suite runs as root).
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace vt::test {

struct ChildLimits {
  bool as_nobody = false;          // uid and gid 65534 when running as root
  long long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
};

// The child's exit status (what body returns), or -1 when it did not exit.
inline int RunInChild(const ChildLimits& limits, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (limits.as_nobody && geteuid() == 0) {
      const gid_t group = 65534;
      if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(65534) != 0) _exit(250);
    }
    if (limits.file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(limits.file_size_limit),
                         static_cast<rlim_t>(limits.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(251);
    }
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace vt::test
