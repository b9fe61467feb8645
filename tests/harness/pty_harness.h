// Runs a program as a child on a pseudo-terminal, types keys into it and
// collects everything it writes (screen_model.h turns that into lines and
// colours for assertions).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::test {

struct PtyOptions {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string cwd;                // working directory of the child
  std::vector<std::string> env;   // extra NAME=VALUE (TERM defaults to xterm-256color)
  bool clear_env = true;          // start from an empty environment (PATH kept)
  int rows = 24;
  int cols = 80;
  uid_t uid = static_cast<uid_t>(-1);  // run as this user (and group 65534) when set;
                                       // ignored when the tests do not run as root
  long long file_size_limit = -1;      // RLIMIT_FSIZE in bytes, SIGXFSZ ignored, when >= 0
  long long address_space_limit = -1;  // RLIMIT_AS in bytes, when >= 0
  bool stdin_closed = false;           // child's fd 0 closed
  bool stdout_closed = false;          // child's fd 1 closed
  bool stdin_devnull = false;          // child's fd 0 is /dev/null
  bool stdout_to_pipe = false;         // child's fd 1 is a pipe read by the harness (not a tty)
};

// The program runs in its own process group, in the foreground of the
// terminal, below a small session leader that the harness forks (so the
// group is not orphaned and Ctrl-Z really stops it). pid is the program's;
// the leader ends the way the program ended and is reaped by the harness.
struct PtyChild {
  pid_t pid = -1;  // the program
  int master_fd = -1;
  int stdout_pipe_fd = -1;  // when stdout_to_pipe
  std::string output;       // all bytes read from the terminal (and the pipe) so far
  std::string stderr_text;  // the child's standard error (always a pipe)
  int stderr_fd = -1;
  bool exited = false;  // it has ended (normally or by a signal)
  int exit_code = -1;   // when it exited normally
  int term_signal = 0;  // when a signal ended it

  // Harness internals.
  pid_t leader_pid = -1;  // the session leader, the harness's own child
  int slave_fd = -1;      // kept open for ReadTerminalModes
  int leader_pidfd = -1;  // pollable end of the leader, -1 where unsupported

  PtyChild() = default;
  PtyChild(PtyChild&& other) noexcept;
  PtyChild& operator=(PtyChild&& other) noexcept;
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;
  ~PtyChild();  // kills a child still running, closes every descriptor
};

// Options that run program alone, in folder dir, with the defaults above.
PtyOptions RunIn(const std::string& program, const std::string& dir);

// Starts the child. False (and a message on stderr) when it could not start.
bool StartInPty(PtyChild& child, const PtyOptions& options);

// Writes bytes to the terminal, as typed keys.
void TypeKeys(PtyChild& child, std::string_view bytes);

// Reads output until text appears in it (after from, a byte offset into
// output), the child exits, or timeout_ms passes. True when it appeared.
bool WaitForOutput(PtyChild& child, std::string_view text, int timeout_ms = 5000,
                   std::size_t from = 0);

// Waits for each text of steps in turn, each after the one before (from, a
// byte offset into output, moves past it), typing its keys once it came.
// False when a text did not come.
bool DriveSteps(PtyChild& child, std::size_t& from,
                const std::vector<std::pair<std::string, std::string>>& steps);

// Reads output until the child has exited (or timeout_ms; then the child is
// killed and false is returned). Fills exited / exit_code / term_signal.
bool WaitForExit(PtyChild& child, int timeout_ms = 10000);

// Sends a signal to the program (not to the session leader).
void SignalChild(PtyChild& child, int sig);

// Reads output until the program is stopped (Ctrl-Z, SIGSTOP) or has
// ended, or timeout_ms passes. True when it is stopped.
bool WaitForStopped(PtyChild& child, int timeout_ms = 5000);

// Closes the master side: the terminal hangs up, and the program's reads
// of it give end of file or EIO (writes EIO). With send_sighup its process group
// is sent SIGHUP first, as a shell passes a hang-up on to its job; without,
// no SIGHUP reaches it, so each path can be tested on its own.
void HangUp(PtyChild& child, bool send_sighup = false);

// The terminal's modes as the child left them (the harness keeps a
// descriptor of the terminal's slave side open for this, also after exit).
bool ReadTerminalModes(const PtyChild& child, struct termios& modes);

// The modes a fresh pseudo-terminal starts with, as the harness's has.
struct termios FreshPtyModes();

// The terminal's modes as the child left them against those of a fresh
// pseudo-terminal: "" when the input, output and local modes and VMIN and
// VTIME are the same, otherwise what differs.
std::string ModesChangedFromFresh(const PtyChild& child);

}  // namespace vt::test
