// Raw mode and the signal paths. Everything a handler touches is in the
// static SignalPaths below, written before the handlers are installed
// (modes, reset escape) or swapped in with one sig_atomic_t store (colour).
#include "terminal.h"

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "exit_cleanup.h"
#include "sys_io.h"

namespace vt {
namespace {

constexpr int kEscapeMax = 96;

struct SignalPaths {
  int in_fd = -1;
  int out_fd = -1;
  bool in_tty = false;
  bool out_tty = false;          // a terminal other than in_fd's
  termios in_saved{};
  termios in_raw{};
  termios out_saved{};
  termios out_raw{};
  volatile sig_atomic_t raw = 0; // raw modes are in force
  char reset[kEscapeMax] = {};
  int reset_len = 0;
  // Two buffers: the main line writes the idle one, then flips current.
  char colour[2][kEscapeMax] = {};
  int colour_len[2] = {};
  volatile sig_atomic_t current = 0;
  volatile sig_atomic_t colour_used = 0;
};

SignalPaths paths;

// SysWriteFull calls only write(2), so the signal paths may use it.
void WriteAll(int fd, const char* s, int len) {
  SysWriteFull(fd, s, static_cast<std::size_t>(len));
}

void SetModes(int fd, const termios& modes) {
  while (tcsetattr(fd, TCSADRAIN, &modes) != 0 && errno == EINTR) {
  }
}

void EnterRawModes() {
  if (paths.in_tty) SetModes(paths.in_fd, paths.in_raw);
  if (paths.out_tty) SetModes(paths.out_fd, paths.out_raw);
  paths.raw = paths.in_tty || paths.out_tty;
}

// Attributes off (when a colour was set) and the saved modes back.
void LeaveTerminal() {
  if (paths.colour_used) WriteAll(paths.out_fd, paths.reset, paths.reset_len);
  RestoreTerminalModes();
}

void OnInterrupt(int) {
  WriteAll(paths.out_fd, "^C\r\n", 4);
  LeaveTerminal();
  RemoveCleanupPaths();
  _exit(255);
}

void OnTermination(int sig) {
  LeaveTerminal();
  RemoveCleanupPaths();
  _exit(128 + sig);
}

// The signals whose paths touch the terminal.
void AddTerminalSignals(sigset_t& set) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&set, sig);
}

// A signal the program was started with ignored (nohup, a shell without
// job control that ignores SIGTSTP) stays ignored: catching it would end a
// run the user asked to survive, or stop one nobody can resume.
void Install(int sig, void (*handler)(int)) {
  struct sigaction now {};
  if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // The exit paths must not be cut short by one another.
  AddTerminalSignals(sa.sa_mask);
  sa.sa_flags = 0;               // no SA_RESTART: a blocked read returns EINTR
  sigaction(sig, &sa, nullptr);
}

// Ctrl-Z: leave the terminal as found, stop with the default action, and on
// SIGCONT take it again (modes, then the colour), as curses programs do.
void OnStop(int sig) {
  const int saved_errno = errno;
  // After an exit path has given the terminal back for good, resuming must
  // not take it again: the program is about to end.
  const bool was_raw = paths.raw != 0;
  LeaveTerminal();
  signal(sig, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
  // Running again.
  sigprocmask(SIG_BLOCK, &unblock, nullptr);
  Install(sig, OnStop);
  if (!was_raw) {
    errno = saved_errno;
    return;
  }
  EnterRawModes();
  if (paths.colour_used) {
    const int c = paths.current;
    WriteAll(paths.out_fd, paths.colour[c], paths.colour_len[c]);
  }
  errno = saved_errno;
}

bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && sa.st_rdev == sb.st_rdev;
}

}  // namespace

void TakeTerminal(int in_fd, int out_fd, std::string_view reset) {
  paths.in_fd = in_fd;
  paths.out_fd = out_fd;
  const std::size_t n = reset.size() < kEscapeMax ? reset.size() : 0;
  std::memcpy(paths.reset, reset.data(), n);
  paths.reset_len = static_cast<int>(n);

  paths.in_tty = isatty(in_fd) && tcgetattr(in_fd, &paths.in_saved) == 0;
  paths.out_tty = isatty(out_fd) && tcgetattr(out_fd, &paths.out_saved) == 0;
  if (paths.in_tty) {
    termios& r = paths.in_raw;
    r = paths.in_saved;
    // Keys one at a time, unechoed; Ctrl-S and Ctrl-Q reach the program;
    // ISIG stays, so Ctrl-C, Ctrl-Z and Ctrl-\ still signal.
    r.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    r.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    r.c_cc[VMIN] = 1;
    r.c_cc[VTIME] = 0;
  }
  if (paths.out_tty && paths.in_tty && SameTerminal(in_fd, out_fd)) {
    // One terminal: its output modes are part of the input side's set.
    paths.in_raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    paths.out_tty = false;
  } else if (paths.out_tty) {
    paths.out_raw = paths.out_saved;
    paths.out_raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  }
  // A signal that comes while raw mode is entered waits for its handler,
  // so no default action ends the program with the terminal left raw.
  sigset_t block, old;
  sigemptyset(&block);
  AddTerminalSignals(block);
  sigprocmask(SIG_BLOCK, &block, &old);
  EnterRawModes();
  // A broken pipe and a file-size limit (ulimit -f) fail the write instead of
  // killing the program, so they end through the failure report (101) and
  // a replacement in progress removes its temporary file.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  Install(SIGINT, OnInterrupt);
  Install(SIGTERM, OnTermination);
  Install(SIGHUP, OnTermination);
  Install(SIGQUIT, OnTermination);
  Install(SIGTSTP, OnStop);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void SetSignalColour(std::string_view escapes) {
  const int idle = 1 - paths.current;
  const std::size_t n = escapes.size() < kEscapeMax ? escapes.size() : 0;
  std::memcpy(paths.colour[idle], escapes.data(), n);
  paths.colour_len[idle] = static_cast<int>(n);
  paths.current = idle;
  paths.colour_used = 1;
}

void RestoreTerminalModes() {
  // The signal paths wait until the modes are back: a Ctrl-C between
  // clearing raw and restoring would otherwise find nothing to restore and
  // leave the terminal raw. (In a handler they are blocked already.)
  sigset_t block, old;
  sigemptyset(&block);
  AddTerminalSignals(block);
  sigprocmask(SIG_BLOCK, &block, &old);
  if (paths.raw) {
    paths.raw = 0;
    if (paths.out_tty) SetModes(paths.out_fd, paths.out_saved);
    if (paths.in_tty) SetModes(paths.in_fd, paths.in_saved);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace vt
