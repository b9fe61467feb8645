// Talking to a program started on a pseudo-terminal: typing, collecting
// its output, waiting for it, signalling it, and reaping it.
#include "pty_harness.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vt::test {

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Appends what fd has to offer now. False at end of file or a failure.
bool ReadAvailable(int fd, std::string& out) {
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

void ReadAll(PtyChild& c) {
  if (c.master_fd >= 0) ReadAvailable(c.master_fd, c.output);  // EIO after a hang-up is fine
  if (c.stdout_pipe_fd >= 0 && !ReadAvailable(c.stdout_pipe_fd, c.output))
    CloseFd(c.stdout_pipe_fd);
  if (c.stderr_fd >= 0 && !ReadAvailable(c.stderr_fd, c.stderr_text)) CloseFd(c.stderr_fd);
}

void Record(PtyChild& c, int status) {
  c.exited = true;
  if (WIFEXITED(status)) c.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) c.term_signal = WTERMSIG(status);
  // Everything the program wrote is in the pipes and the terminal now; a
  // read of the master pushes the terminal's pending input through first.
  ReadAll(c);
  CloseFd(c.leader_pidfd);
}

void TryReap(PtyChild& c) {
  if (c.exited || c.leader_pid <= 0) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(c.leader_pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == c.leader_pid) Record(c, status);
}

// Waits up to timeout_ms for anything to happen (output, the end), then
// takes it in. Without a pidfd the end is looked for every few ms.
void Pump(PtyChild& c, long long timeout_ms, short master_events = POLLIN) {
  pollfd fds[4];
  int n = 0;
  for (int fd : {c.master_fd, c.stdout_pipe_fd, c.stderr_fd, c.leader_pidfd}) {
    if (fd >= 0) fds[n++] = pollfd{fd, fd == c.master_fd ? master_events : short{POLLIN}, 0};
  }
  if (c.leader_pidfd < 0 && timeout_ms > 5) timeout_ms = 5;
  if (timeout_ms < 0) timeout_ms = 0;
  ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(timeout_ms));
  ReadAll(c);
  TryReap(c);
}

void KillAndReap(PtyChild& c) {
  if (c.exited || c.leader_pid <= 0) return;
  if (c.pid > 0) ::kill(c.pid, SIGKILL);
  ::kill(c.leader_pid, SIGKILL);
  int status = 0;
  while (::waitpid(c.leader_pid, &status, 0) < 0 && errno == EINTR) {
  }
  Record(c, status);
}

bool IsStopped(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "re");
  if (f == nullptr) return false;
  char buf[512] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  // The state follows the command name, which is in parentheses and may
  // itself contain ") ".
  const char* close_paren = std::strrchr(buf, ')');
  if (n == 0 || close_paren == nullptr || close_paren[1] == '\0') return false;
  const char state = close_paren[2];
  return state == 'T' || state == 't';
}

// Ends a child still running and gives back every descriptor.
void Release(PtyChild& c) {
  KillAndReap(c);
  c.leader_pid = -1;
  for (int* fd : {&c.master_fd, &c.stdout_pipe_fd, &c.stderr_fd, &c.slave_fd, &c.leader_pidfd}) {
    CloseFd(*fd);
  }
}

}  // namespace

PtyChild::PtyChild(PtyChild&& other) noexcept { *this = std::move(other); }

PtyChild& PtyChild::operator=(PtyChild&& other) noexcept {
  if (this == &other) return *this;
  Release(*this);
  pid = std::exchange(other.pid, -1);
  master_fd = std::exchange(other.master_fd, -1);
  stdout_pipe_fd = std::exchange(other.stdout_pipe_fd, -1);
  output = std::move(other.output);
  stderr_text = std::move(other.stderr_text);
  stderr_fd = std::exchange(other.stderr_fd, -1);
  exited = other.exited;
  exit_code = other.exit_code;
  term_signal = other.term_signal;
  leader_pid = std::exchange(other.leader_pid, -1);
  slave_fd = std::exchange(other.slave_fd, -1);
  leader_pidfd = std::exchange(other.leader_pidfd, -1);
  return *this;
}

PtyChild::~PtyChild() { Release(*this); }

void TypeKeys(PtyChild& child, std::string_view bytes) {
  const long long deadline = NowMs() + 5000;
  while (!bytes.empty() && child.master_fd >= 0 && NowMs() < deadline) {
    const ssize_t n = ::write(child.master_fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    } else {
      // The terminal's input queue is full: take in output meanwhile, so a
      // program blocked on writing can go on reading.
      Pump(child, 10, POLLIN | POLLOUT);
    }
  }
}

PtyOptions RunIn(const std::string& program, const std::string& dir) {
  PtyOptions options;
  options.argv = {program};
  options.cwd = dir;
  return options;
}

bool DriveSteps(PtyChild& child, std::size_t& from,
                const std::vector<std::pair<std::string, std::string>>& steps) {
  for (const auto& [wait_for, keys] : steps) {
    if (!WaitForOutput(child, wait_for, 5000, from)) return false;
    // The next text is looked for after this one (it may have come in the
    // same read).
    from = child.output.find(wait_for, from) + wait_for.size();
    if (!keys.empty()) TypeKeys(child, keys);
  }
  return true;
}

bool WaitForOutput(PtyChild& child, std::string_view text, int timeout_ms, std::size_t from) {
  const long long deadline = NowMs() + timeout_ms;
  for (;;) {
    if (from <= child.output.size() && child.output.find(text, from) != std::string::npos)
      return true;
    if (child.exited) return false;
    const long long left = deadline - NowMs();
    if (left <= 0) return false;
    Pump(child, left);
  }
}

bool WaitForExit(PtyChild& child, int timeout_ms) {
  const long long deadline = NowMs() + timeout_ms;
  while (!child.exited && child.leader_pid > 0) {
    const long long left = deadline - NowMs();
    if (left <= 0) {
      KillAndReap(child);
      return false;
    }
    Pump(child, left);
  }
  return child.exited;
}

bool WaitForStopped(PtyChild& child, int timeout_ms) {
  const long long deadline = NowMs() + timeout_ms;
  for (;;) {
    if (child.exited || child.pid <= 0) return false;
    if (IsStopped(child.pid)) return true;
    const long long left = deadline - NowMs();
    if (left <= 0) return false;
    Pump(child, std::min(left, 5LL));
  }
}

void SignalChild(PtyChild& child, int sig) {
  if (!child.exited && child.pid > 0) ::kill(child.pid, sig);
}

void HangUp(PtyChild& child, bool send_sighup) {
  // The signal is pending before the terminal goes, so the program meets
  // it before it can meet the end of its input.
  if (send_sighup && !child.exited && child.pid > 0) ::kill(-child.pid, SIGHUP);
  CloseFd(child.master_fd);
}

bool ReadTerminalModes(const PtyChild& child, struct termios& modes) {
  return child.slave_fd >= 0 && ::tcgetattr(child.slave_fd, &modes) == 0;
}

struct termios FreshPtyModes() {
  int master = -1;
  int slave = -1;
  struct termios modes {};
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    ::tcgetattr(slave, &modes);
    CloseFd(master);
    CloseFd(slave);
  }
  return modes;
}

std::string ModesChangedFromFresh(const PtyChild& child) {
  termios now{};
  if (!ReadTerminalModes(child, now)) return "the terminal's modes cannot be read";
  const termios fresh = FreshPtyModes();
  std::string diff;
  const auto compare = [&](const char* name, unsigned long was, unsigned long is) {
    if (was == is) return;
    char line[96];
    std::snprintf(line, sizeof line, "%s %#lo instead of %#lo; ", name, is, was);
    diff += line;
  };
  compare("c_iflag", fresh.c_iflag, now.c_iflag);
  compare("c_oflag", fresh.c_oflag, now.c_oflag);
  compare("c_lflag", fresh.c_lflag, now.c_lflag);
  compare("VMIN", fresh.c_cc[VMIN], now.c_cc[VMIN]);
  compare("VTIME", fresh.c_cc[VTIME], now.c_cc[VTIME]);
  return diff;
}

}  // namespace vt::test
