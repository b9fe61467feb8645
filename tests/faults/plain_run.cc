#include "plain_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vt::test {

namespace {

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void ExecChild(const PlainRunOptions& o, int in_read, int err_write, int out_write,
                            char* const* argv, char* const* envp) {
  signal(SIGPIPE, SIG_DFL);
  if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
  if (o.stdin_closed) {
    close(0);
  } else {
    dup2(in_read, 0);
  }
  switch (o.stdout_mode) {
    case StdoutMode::kClosed: close(1); break;
    case StdoutMode::kBrokenPipe:
    case StdoutMode::kCaptured: dup2(out_write, 1); break;
    case StdoutMode::kDevNull: {
      const int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, 1);
      break;
    }
  }
  dup2(err_write, 2);
  // Everything else goes, so the program sees only the three streams.
  for (int fd = 3; fd < 256; ++fd) close(fd);
  execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

PlainRunResult RunPlain(const PlainRunOptions& o) {
  PlainRunResult result;
  int in_pipe[2];
  int err_pipe[2];
  int out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 ||
      pipe2(out_pipe, O_CLOEXEC) != 0) {
    std::perror("pipe");
    std::abort();
  }
  // The reading end goes before the program starts: its first write meets a
  // broken pipe, whatever the timing.
  const bool capture = o.stdout_mode == StdoutMode::kCaptured;
  if (!capture) close(out_pipe[0]);

  std::vector<char*> argv;
  for (const std::string& a : o.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::string path = std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  std::string term = "TERM=" + o.term;
  char* envp[] = {path.data(), term.data(), nullptr};

  const pid_t pid = fork();
  if (pid == 0) ExecChild(o, in_pipe[0], err_pipe[1], out_pipe[1], argv.data(), envp);
  close(in_pipe[0]);
  close(err_pipe[1]);
  close(out_pipe[1]);

  // The keys fit in the pipe's buffer; a program that stops reading early
  // must not block the test, so a failed write is simply dropped.
  signal(SIGPIPE, SIG_IGN);
  if (!o.stdin_bytes.empty()) {
    [[maybe_unused]] ssize_t n = write(in_pipe[1], o.stdin_bytes.data(), o.stdin_bytes.size());
  }
  close(in_pipe[1]);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.timeout_ms);
  // Standard error, and standard output when captured, read as they come.
  struct Stream {
    int fd;
    std::string* text;
    bool open;
  };
  Stream streams[2] = {{err_pipe[0], &result.stderr_text, true},
                       {capture ? out_pipe[0] : -1, &result.stdout_text, capture}};
  const auto read_some = [](Stream& s) {
    char buf[4096];
    const ssize_t n = read(s.fd, buf, sizeof buf);
    if (n > 0) {
      s.text->append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      s.open = false;
    }
    return n > 0;
  };
  int status = 0;
  struct rusage usage {};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      result.timed_out = true;
      break;
    }
    struct pollfd p[2] = {{streams[0].open ? streams[0].fd : -1, POLLIN, 0},
                          {streams[1].open ? streams[1].fd : -1, POLLIN, 0}};
    if (poll(p, 2, 20) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (p[i].revents != 0) read_some(streams[i]);
      }
    }
  }
  for (Stream& s : streams) {  // what is left after the end
    while (s.open && read_some(s)) {
    }
    if (s.fd >= 0) close(s.fd);
  }

  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  result.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return result;
}

}  // namespace vt::test
