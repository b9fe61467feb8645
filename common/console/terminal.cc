// Raw mode and the signal paths. Everything a handler touches is in the
// static SignalPaths below: written before the handlers are installed
// (modes, reset escape), in one sig_atomic_t store (flags), or while the one
// handler that reads it is blocked (the resume text).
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
// Room for the fatal signals' handler when the stack itself overflowed.
constexpr std::size_t kAltStackSize = 65536;

// Ending like SIGTERM: 128 + the signal number.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL};
// Ending with their own default action once the terminal is restored.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL,  SIGFPE,
                                 SIGABRT, SIGSYS, SIGTRAP, SIGXCPU};

struct SignalPaths {
  int in_fd = -1;
  int out_fd = -1;
  bool taken = false;  // TakeTerminal ran
  bool in_tty = false;
  bool out_tty = false;          // a terminal other than in_fd's
  bool out_is_terminal = false;  // out_fd is a terminal (its own or in_fd's)
  termios in_saved{};
  termios in_raw{};
  termios out_saved{};
  termios out_raw{};
  volatile sig_atomic_t raw = 0;  // raw modes are in force
  char reset[kEscapeMax] = {};
  int reset_len = 0;
  volatile sig_atomic_t colour_used = 0;
  volatile sig_atomic_t writing = 0;       // a console write is under way
  volatile sig_atomic_t line_end_len = 0;  // 0, 1 ("\r") or 2 ("\r\n") after the last write
  // Written only while SIGTSTP is blocked, and read only by its handler.
  char resume[kResumeMax] = {};
  std::size_t resume_len = 0;
};

SignalPaths paths;
// Apart from paths, which starts with values other than zero: zeroed
// storage costs the program file nothing and the loader no page.
alignas(16) char alt_stack[kAltStackSize];

// SysWriteFull calls only write(2) and poll(2), so the signal paths may use
// it. They write as far as the terminal takes: a hung-up one takes nothing.
void WriteAll(int fd, const char* s, std::size_t len) { (void)SysWriteFull(fd, s, len); }

void SetModes(int fd, const termios& modes) {
  while (tcsetattr(fd, TCSADRAIN, &modes) != 0 && errno == EINTR) {
  }
}

void EnterRawModes() {
  if (paths.in_tty) SetModes(paths.in_fd, paths.in_raw);
  if (paths.out_tty) SetModes(paths.out_fd, paths.out_raw);
  paths.raw = paths.in_tty || paths.out_tty;
}

// The cursor to the start of a fresh line, so what comes after the program
// (the shell's prompt) stands on a line of its own. A write cut short by the
// signal left the cursor anywhere: a whole line end then.
void WriteFreshLine() {
  if (!paths.out_is_terminal) return;
  WriteAll(paths.out_fd, "\r\n", paths.writing ? 2 : static_cast<std::size_t>(paths.line_end_len));
}

// The set of sig alone (async-signal-safe).
sigset_t OnlySignal(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  return set;
}

// Attributes off (when a colour was set) and the saved modes back.
void LeaveTerminal() {
  if (paths.colour_used)
    WriteAll(paths.out_fd, paths.reset, static_cast<std::size_t>(paths.reset_len));
  RestoreTerminalModes();
}

void OnInterrupt(int) {
  WriteAll(paths.out_fd, "^C\r\n", 4);
  LeaveTerminal();
  RemoveCleanupPaths();
  _exit(255);
}

void OnEnding(int sig) {
  WriteFreshLine();
  LeaveTerminal();
  RemoveCleanupPaths();
  _exit(128 + sig);
}

// The default action once more, now with the terminal as found: raised
// here for a signal sent from outside; a fault repeats when the handler
// returns to the instruction that caused it.
void OnFatal(int sig) {
  WriteFreshLine();
  LeaveTerminal();
  RemoveCleanupPaths();
  signal(sig, SIG_DFL);
  const sigset_t unblock = OnlySignal(sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

// Every signal with a handler here: while one handler runs the others wait,
// so the exit paths do not cut one another short.
void AddHandledSignals(sigset_t& set) {
  for (int sig : {SIGINT, SIGTSTP}) sigaddset(&set, sig);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  for (int sig : kFatalSignals) sigaddset(&set, sig);
}

// A signal the program was started with ignored (nohup, a shell without
// job control that ignores SIGTSTP) stays ignored: catching it would end a
// run the user asked to survive, or stop one nobody can resume.
// The handler goes in and the disposition before it comes back in one call;
// an ignored one is put back at once. The signal is blocked meanwhile (by
// TakeTerminal, or as the handler's own in OnStop), so it cannot reach the
// handler in between.
void Install(int sig, void (*handler)(int), int flags = 0) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  AddHandledSignals(sa.sa_mask);
  sa.sa_flags = flags;  // no SA_RESTART: a blocked read returns EINTR
  struct sigaction before {};
  if (sigaction(sig, &sa, &before) == 0 && before.sa_handler == SIG_IGN)
    sigaction(sig, &before, nullptr);
}

// Ctrl-Z: leave the terminal as found, stop with the default action, and on
// SIGCONT take it again: modes, then the current line shown again on a fresh
// line and the colour set, as the operator left them.
void OnStop(int sig) {
  const int saved_errno = errno;
  // After an exit path has given the terminal back for good, resuming must
  // not take it again: the program is about to end.
  const bool was_raw = paths.raw != 0;
  LeaveTerminal();
  signal(sig, SIG_DFL);
  const sigset_t unblock = OnlySignal(sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
  // Running again.
  sigprocmask(SIG_BLOCK, &unblock, nullptr);
  Install(sig, OnStop);
  if (was_raw) {
    EnterRawModes();
    WriteAll(paths.out_fd, paths.resume, paths.resume_len);
  }
  errno = saved_errno;
}

bool SameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

void BlockHandled(sigset_t& old) {
  sigset_t block;
  sigemptyset(&block);
  AddHandledSignals(block);
  sigprocmask(SIG_BLOCK, &block, &old);
}

void SetStopBlocked(bool blocked) {
  const sigset_t set = OnlySignal(SIGTSTP);
  sigprocmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

bool TakeTerminal(int in_fd, int out_fd, std::string_view reset) {
  paths.in_fd = in_fd;
  paths.out_fd = out_fd;
  const std::size_t n = reset.size() < kEscapeMax ? reset.size() : 0;
  std::memcpy(paths.reset, reset.data(), n);
  paths.reset_len = static_cast<int>(n);

  // tcgetattr succeeds exactly for a terminal (it is what isatty asks).
  paths.in_tty = tcgetattr(in_fd, &paths.in_saved) == 0;
  paths.out_tty = tcgetattr(out_fd, &paths.out_saved) == 0;
  paths.out_is_terminal = paths.out_tty;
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
  sigset_t old;
  BlockHandled(old);
  EnterRawModes();
  // A broken pipe and a file-size limit (ulimit -f) fail the write instead of
  // killing the program, so they end through the failure report (101) and
  // a replacement in progress removes its temporary file.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  stack_t alt{};
  alt.ss_sp = alt_stack;
  alt.ss_size = sizeof alt_stack;
  const bool have_alt_stack = sigaltstack(&alt, nullptr) == 0;
  Install(SIGINT, OnInterrupt);
  for (int sig : kEndingSignals) Install(sig, OnEnding);
  for (int sig : kFatalSignals) Install(sig, OnFatal, have_alt_stack ? SA_ONSTACK : 0);
  Install(SIGTSTP, OnStop);
  paths.taken = true;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return paths.out_is_terminal;
}

void BeginOutputWrite(bool colour_used) {
  if (!paths.taken) return;
  if (colour_used) paths.colour_used = 1;
  paths.writing = 1;
  SetStopBlocked(true);
}

void EndOutputWrite(std::string_view resume, std::string_view line_end) {
  if (!paths.taken) return;
  // SIGTSTP is still blocked: its handler cannot see a half-copied text.
  paths.resume_len = resume.size() <= kResumeMax ? resume.size() : 0;
  std::memcpy(paths.resume, resume.data(), paths.resume_len);
  paths.line_end_len = static_cast<sig_atomic_t>(line_end.size() < 2 ? line_end.size() : 2);
  paths.writing = 0;
  SetStopBlocked(false);
}

void RestoreTerminalModes() {
  // The signal paths wait until the modes are back: a Ctrl-C between
  // clearing raw and restoring would otherwise find nothing to restore and
  // leave the terminal raw. (In a handler they are blocked already.)
  sigset_t old;
  BlockHandled(old);
  if (paths.raw) {
    paths.raw = 0;
    if (paths.out_tty) SetModes(paths.out_fd, paths.out_saved);
    if (paths.in_tty) SetModes(paths.in_fd, paths.in_saved);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace vt
