// Running out of memory ends the program through the run-time failure
// report: the C++ allocation functions call this new-handler when the
// system refuses them. The report is built on the stack and written
// straight out, since nothing more can be allocated.
#include <unistd.h>

#include <cstdio>
#include <new>

#include "console.h"
#include "console_exit.h"
#include "exit_cleanup.h"
#include "sys_io.h"
#include "terminal.h"

namespace vt {
namespace {

// The console the handler reports on: the one static pointer the handler
// needs, as it is called without arguments.
Console* watched = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
bool reporting = false;      // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void Write(int fd, const char* text, int length) {
  // The report is the last thing the program does: a write that fails has
  // nowhere to be reported.
  if (length > 0) (void)SysWriteFull(fd, text, static_cast<std::size_t>(length));
}

[[noreturn]] void OnOutOfMemory() {
  Console& con = *watched;
  // An allocation that fails while the report is written (it allocates
  // nothing itself) gets no second report.
  if (!reporting) {
    reporting = true;
    (void)WriteBuffered(con);  // as far as it goes: the report follows either way
    RuntimeErrorLine line;
    const bool on_stderr = con.report_on_stderr;
    Write(on_stderr ? STDERR_FILENO : con.out_fd, line.text,
          FormatRuntimeError(line, kErrHeapOverflow, kSiteOutOfMemory, on_stderr ? "\n" : "\r\n"));
    if (con.colour_used)
      Write(con.out_fd, con.colour_escapes.reset.data(),
            static_cast<int>(con.colour_escapes.reset.size()));
  }
  RestoreTerminalModes();
  char explain[160];
  const bool doing = !con.activity.empty();
  Write(STDERR_FILENO, explain,
        std::snprintf(explain, sizeof explain, "%s: out of memory%s%s\n", con.program_name,
                      doing ? " " : "", con.activity.c_str()));
  RemoveCleanupPaths();
  _exit(kErrHeapOverflow);
}

}  // namespace

void WatchMemory(Console& con) {
  watched = &con;
  std::set_new_handler(OnOutOfMemory);
}

}  // namespace vt
