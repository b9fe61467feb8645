// The console's own exit paths, shared by its output, input and failure code.
#pragma once

#include "console.h"

namespace vt {

// The place shown when a console write fails.
inline constexpr FailSite kSiteConsoleWrite{0x0001, 0x0101};
// The place shown when memory runs out.
inline constexpr FailSite kSiteOutOfMemory{0x0001, 0x0203};

// "Runtime error NNN at SSSS:OOOO." and line_end, for the status code (its
// last three digits) and the place, formatted into line.text without
// allocating (the out-of-memory report uses it); gives its length.
struct RuntimeErrorLine {
  char text[40] = {};
};
[[nodiscard]] int FormatRuntimeError(RuntimeErrorLine& line, int code, FailSite site,
                                     const char* line_end = "");

// Makes a failed allocation end the program through the run-time failure
// report: 203, "program: out of memory ACTIVITY" on standard error, the
// terminal restored, the temporary files of unfinished replacements removed.
void WatchMemory(Console& con);

// Writes out Console::out (emptied either way): 0, or the errno of the
// write that failed.
[[nodiscard]] int WriteBuffered(Console& con);

// A console write failed with err: the report goes to standard error alone,
// exit status 101.
[[noreturn]] void ExitOnWriteFailure(Console& con, int err);

// The end of keyboard input (or a hung-up terminal) ends the program as
// Ctrl-C does: "^C", line end, terminal restored, status 255.
[[noreturn]] void ExitAsInterrupt(Console& con);

}  // namespace vt
