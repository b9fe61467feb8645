// The terminal's modes and the signal paths. One place enters raw key mode
// and one restores the modes found at start; restoring is safe to call twice
// and from a signal handler.
//
// The signal paths keep their state in static storage prepared here (the
// one allowed exception to the no-globals rule): a handler may not allocate.
// Every ending first puts the cursor at the start of a fresh line (on a
// terminal), resets the attributes when a colour was set and restores the
// modes:
//   SIGINT             "^C" and a line end, cleanup paths removed, status 255
//   SIGTERM SIGHUP     cleanup paths removed, status 128 + signal
//   SIGQUIT SIGUSR1
//   SIGUSR2 SIGALRM
//   SIGVTALRM SIGPROF
//   SIGPOLL
//   SIGSEGV SIGBUS     cleanup paths removed, then the signal's own default
//   SIGILL SIGFPE      action (a core dump where the system makes one)
//   SIGABRT SIGSYS
//   SIGTRAP SIGXCPU
//   SIGTSTP            terminal restored while stopped; on SIGCONT raw mode,
//                      the current screen line shown again and the colour back
//   SIGPIPE            ignored, so a failed console write is reported
//   SIGXFSZ            ignored, so a write past a file-size limit fails (101)
// A signal that was ignored when the program started stays ignored.
#pragma once

#include <cstddef>
#include <string_view>

namespace vt {

// The most a resume from Ctrl-Z writes (the current line and the colour).
inline constexpr std::size_t kResumeMax = 4096;

// Saves the modes of in_fd and out_fd (where they are terminals), enters raw
// mode and installs the signal handlers. reset is the terminal's sgr0 escape
// (kept for the signal paths). Gives whether out_fd is a terminal.
// REQUIRES: called once per process.
bool TakeTerminal(int in_fd, int out_fd, std::string_view reset);

// Brackets every write of buffered console output. In between, Ctrl-Z waits
// for the write to finish (so the stop's attribute reset never lands inside
// an escape sequence), and an ending signal takes the cursor to be anywhere.
// colour_used: colour escapes were written, so the signal paths reset the
// attributes. Both do nothing when the terminal was not taken.
void BeginOutputWrite(bool colour_used);
// resume: what a resume from Ctrl-Z writes to show the current screen line
// again and set the colour (at most kResumeMax bytes, else nothing);
// line_end: what takes the cursor from where this output left it to the
// start of a fresh line.
void EndOutputWrite(std::string_view resume, std::string_view line_end);

// Puts back the modes saved by TakeTerminal, for good: a Ctrl-Z after it
// resumes without raw mode (only the exit paths call it). Async-signal-safe,
// idempotent; does nothing when the terminal was not taken.
void RestoreTerminalModes();

}  // namespace vt
