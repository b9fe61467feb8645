// Starting a program on a pseudo-terminal.
//
// Process layout: the harness forks a session leader, which takes the
// terminal as its controlling terminal, applies the options that must hold
// for the program (directory, user, file-size limit) and forks the program
// into a process group of its own in the terminal's foreground. The leader
// then only waits and ends the way the program ended. Because the leader
// sits in the same session but another group, the program's group is not
// orphaned, so Ctrl-Z stops it as it would in a shell.
#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>  // also declares environ (g++ defines _GNU_SOURCE)

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "pty_harness.h"

namespace vt::test {

namespace {

constexpr gid_t kNobodyGroup = 65534;

// What the leader and the program tell the harness through the start pipe.
struct StartMessage {
  pid_t pid;  // the program's pid, -1 when the leader failed before forking it
  int err;    // errno of a failed step, 0 for the leader's plain report
};

void SetFlags(int fd) {
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

std::vector<std::string> BuildEnvironment(const PtyOptions& o) {
  std::vector<std::string> env;
  if (o.clear_env) {
    const char* path = std::getenv("PATH");
    env.push_back(std::string("PATH=") + (path ? path : "/usr/local/bin:/usr/bin:/bin"));
  } else {
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  }
  const auto set = [&env](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    env.push_back(entry);
  };
  set("TERM=xterm-256color");
  for (const std::string& entry : o.env) set(entry);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

[[noreturn]] void FailStart(int info_fd, pid_t pid, int err) {
  const StartMessage m{pid, err};
  [[maybe_unused]] ssize_t r = ::write(info_fd, &m, sizeof m);
  ::_exit(127);
}

struct ChildFds {
  int slave;
  int info_w;
  int stderr_w;
  int stdout_w;  // -1 unless stdout goes to a pipe
};

// The program's side, between fork and exec: only async-signal-safe calls.
[[noreturn]] void RunProgram(const PtyOptions& o, const ChildFds& fds, char** argv, char** envp) {
  const pid_t self = ::getpid();
  ::setpgid(0, 0);
  // SIGTTOU is still ignored (from the leader), so a group not yet in the
  // foreground may put itself there.
  if (::tcsetpgrp(fds.slave, self) < 0) FailStart(fds.info_w, self, errno);

  if (::dup2(fds.slave, 0) < 0 || ::dup2(fds.slave, 1) < 0 || ::dup2(fds.stderr_w, 2) < 0) {
    FailStart(fds.info_w, self, errno);
  }
  if (fds.stdout_w >= 0 && ::dup2(fds.stdout_w, 1) < 0) FailStart(fds.info_w, self, errno);
  if (o.stdout_closed) ::close(1);
  if (o.stdin_closed) {
    ::close(0);
  } else if (o.stdin_devnull) {
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd < 0 || ::dup2(null_fd, 0) < 0) FailStart(fds.info_w, self, errno);
    if (null_fd != 0) ::close(null_fd);
  }

  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    ::signal(sig, sig == SIGXFSZ && o.file_size_limit >= 0 ? SIG_IGN : SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  ::execvpe(argv[0], argv, envp);
  FailStart(fds.info_w, self, errno);
}

// Closes every descriptor from 3 up except those in keep. The leader never
// execs, so close-on-exec does not help: a master side it kept (this
// child's or another's) would stop HangUp from hanging the terminal up.
void CloseOtherFds(std::initializer_list<int> keep) {
  int sorted[8];
  int n = 0;
  for (int fd : keep) {
    if (fd < 3) continue;
    int k = n++;
    while (k > 0 && sorted[k - 1] > fd) {
      sorted[k] = sorted[k - 1];
      --k;
    }
    sorted[k] = fd;
  }
  unsigned first = 3;
  for (int k = 0; k <= n; ++k) {
    const unsigned last = k < n ? static_cast<unsigned>(sorted[k]) - 1 : ~0U;
    if (first <= last && ::syscall(SYS_close_range, first, last, 0) < 0) {
      const unsigned stop = k < n ? last : 4096;
      for (unsigned fd = first; fd <= stop; ++fd) ::close(static_cast<int>(fd));
    }
    if (k < n) first = static_cast<unsigned>(sorted[k]) + 1;
  }
}

// The session leader's side of the fork.
[[noreturn]] void RunLeader(const PtyOptions& o, const ChildFds& fds, char** argv, char** envp) {
  const auto fail = [&](int err) { FailStart(fds.info_w, -1, err); };
  CloseOtherFds({fds.slave, fds.info_w, fds.stderr_w, fds.stdout_w});
  if (::setsid() < 0) fail(errno);
  if (::ioctl(fds.slave, TIOCSCTTY, 0) < 0) fail(errno);
  // The leader waits out everything the terminal sends the program.
  // A hang-up signals the session leader alone; it is not passed on, so
  // the program sees only the hung-up terminal unless HangUp is asked to
  // signal it too (see there).
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) {
    ::signal(sig, SIG_IGN);
  }
  if (!o.cwd.empty() && ::chdir(o.cwd.c_str()) < 0) fail(errno);
  if (o.file_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(o.file_size_limit),
                       static_cast<rlim_t>(o.file_size_limit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) < 0) fail(errno);
  }
  if (o.address_space_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(o.address_space_limit),
                       static_cast<rlim_t>(o.address_space_limit)};
    if (::setrlimit(RLIMIT_AS, &limit) < 0) fail(errno);
  }
  if (o.uid != static_cast<uid_t>(-1) && ::geteuid() == 0) {
    if (::setgroups(1, &kNobodyGroup) < 0 || ::setgid(kNobodyGroup) < 0 || ::setuid(o.uid) < 0) {
      fail(errno);
    }
  }

  // A program a test ends with a fatal signal leaves no core file behind.
  rlimit core{};
  if (::getrlimit(RLIMIT_CORE, &core) == 0) {
    core.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &core);
  }
  const pid_t program = ::fork();
  if (program < 0) fail(errno);
  if (program == 0) RunProgram(o, fds, argv, envp);

  ::setpgid(program, program);  // either side may win the race; both ask the same
  const StartMessage m{program, 0};
  [[maybe_unused]] ssize_t r = ::write(fds.info_w, &m, sizeof m);
  ::close(fds.info_w);
  ::close(fds.stderr_w);
  if (fds.stdout_w >= 0) ::close(fds.stdout_w);

  int status = 0;
  while (::waitpid(program, &status, 0) < 0) {
    if (errno != EINTR) ::_exit(127);
  }
  if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
  // Ended by a signal: end by the same one, without a core file of our own.
  const int sig = WTERMSIG(status);
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::kill(::getpid(), sig);
  ::_exit(128 + sig);
}

}  // namespace

bool StartInPty(PtyChild& child, const PtyOptions& options) {
  if (options.argv.empty()) {
    std::fprintf(stderr, "StartInPty: no program given\n");
    return false;
  }
  child = PtyChild();
  std::vector<std::string> args = options.argv;
  std::vector<std::string> env = BuildEnvironment(options);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  int master = -1, slave = -1;
  int err_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, info_pipe[2] = {-1, -1};
  if (::openpty(&master, &slave, nullptr, nullptr, &size) < 0 || ::pipe2(err_pipe, O_CLOEXEC) < 0 ||
      ::pipe2(info_pipe, O_CLOEXEC) < 0 ||
      (options.stdout_to_pipe && ::pipe2(out_pipe, O_CLOEXEC) < 0)) {
    std::perror("StartInPty: openpty/pipe");
    for (int fd : {master, slave, err_pipe[0], err_pipe[1], out_pipe[0], out_pipe[1], info_pipe[0],
                   info_pipe[1]}) {
      if (fd >= 0) ::close(fd);
    }
    return false;
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);

  const pid_t leader = ::fork();
  if (leader == 0) {
    RunLeader(options, ChildFds{slave, info_pipe[1], err_pipe[1], out_pipe[1]}, argv.data(),
              envp.data());
  }
  ::close(info_pipe[1]);
  ::close(err_pipe[1]);
  if (out_pipe[1] >= 0) ::close(out_pipe[1]);
  child.master_fd = master;
  child.slave_fd = slave;
  child.stderr_fd = err_pipe[0];
  child.stdout_pipe_fd = out_pipe[0];
  if (leader < 0) {
    std::perror("StartInPty: fork");
    ::close(info_pipe[0]);
    child = PtyChild();
    return false;
  }
  child.leader_pid = leader;
  child.leader_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, leader, 0));
  for (int fd : {master, child.stderr_fd, child.stdout_pipe_fd}) {
    if (fd >= 0) SetFlags(fd);
  }

  // The start pipe closes when the program has been exec'd (close-on-exec)
  // or something failed on the way; a message with an errno is a failure.
  int start_err = 0;
  StartMessage m{};
  for (;;) {
    const ssize_t n = ::read(info_pipe[0], &m, sizeof m);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof m)) break;
    if (m.pid > 0) child.pid = m.pid;
    if (m.err != 0) start_err = m.err;
  }
  ::close(info_pipe[0]);
  if (start_err != 0 || child.pid <= 0) {
    std::fprintf(stderr, "StartInPty: cannot start %s: %s\n", options.argv[0].c_str(),
                 std::strerror(start_err != 0 ? start_err : ECHILD));
    WaitForExit(child, 5000);
    return false;
  }
  return true;
}

}  // namespace vt::test
