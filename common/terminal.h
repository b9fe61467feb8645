// The terminal's modes and the signal paths. One place enters raw key mode
// and one restores the modes found at start; restoring is safe to call twice
// and from a signal handler.
//
// The signal paths keep their state in static storage prepared here (the
// one allowed exception to the no-globals rule): a handler may not allocate.
//   SIGINT          "^C" and a line end, terminal restored, cleanup paths
//                   removed, exit status 255
//   SIGTERM SIGHUP  terminal restored, cleanup paths removed, 128 + signal
//   SIGQUIT
//   SIGTSTP         terminal restored while stopped, raw mode and the colour
//                   back on SIGCONT
//   SIGPIPE         ignored, so a failed console write is reported
//   SIGXFSZ         ignored, so a write past a file-size limit fails (101)
// A signal that was ignored when the program started stays ignored.
#pragma once

#include <string_view>

namespace vt {

// Saves the modes of in_fd and out_fd (where they are terminals), enters raw
// mode and installs the signal handlers. reset is the terminal's sgr0 escape
// (kept for the signal paths). REQUIRES: called once per process.
void TakeTerminal(int in_fd, int out_fd, std::string_view reset);

// Tells the signal paths which escapes bring the current colour back after a
// reset (empty: the colour found at start). Marks colour as used, so the
// signal paths reset the attributes.
void SetSignalColour(std::string_view escapes);

// Puts back the modes saved by TakeTerminal, for good: a Ctrl-Z after it
// resumes without raw mode (only the exit paths call it). Async-signal-safe,
// idempotent; does nothing when the terminal was not taken.
void RestoreTerminalModes();

}  // namespace vt
