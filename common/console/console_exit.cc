// The ways a program ends. Every path resets the attributes (when a colour
// was set), restores the terminal's modes and flushes what is left; the
// abnormal ones also remove the temporary files of unfinished replacements.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console.h"
#include "console_colour.h"
#include "console_exit.h"
#include "exit_cleanup.h"
#include "shown_text.h"
#include "sys_io.h"
#include "terminal.h"

namespace vt {
namespace {

// Writes the rest of the output, then the attribute reset, then puts the
// terminal's modes back (so lines on standard error end as usual).
void LeaveConsole(Console& con) {
  if (con.colour_used) {
    con.out += con.colour_escapes.reset;
    con.colour_used = false;
  }
  FlushOutput(con);
  RestoreTerminalModes();
}

std::string ReportLine(const IoStatus& status, FailSite site) {
  RuntimeErrorLine line;
  return std::string(line.text, FormatRuntimeError(line, status.code, site));
}

// "program: what failed", without its line end.
std::string ExplainLine(const Console& con, const IoStatus& status) {
  std::string line = con.program_name;
  line += ": ";
  if (status.plain) {
    line += status.context;
  } else {
    if (!status.context.empty()) line += status.context + ": ";
    line += StatusMessage(status);
  }
  return line;  // its names are shown as WriteStderrLine shows any text
}

// The process's end, with or without the exit handlers.
[[noreturn]] void Exit(const Console& con, int status) {
  if (con.skip_exit_handlers) _exit(status);
  std::exit(status);
}

}  // namespace

int FormatRuntimeError(RuntimeErrorLine& line, int code, FailSite site, const char* line_end) {
  return std::snprintf(line.text, sizeof line.text, "Runtime error %03d at %04X:%04X.%s",
                       code % 1000, site.segment, site.offset, line_end);
}

void SkipExitHandlers(Console& con) { con.skip_exit_handlers = true; }

void ReportOnStandardError(Console& con) { con.report_on_stderr = true; }

void EndProgram(Console& con, int status) {
  LeaveConsole(con);
  Exit(con, status);
}

void ReportRunTimeFailure(Console& con, const IoStatus& failure, FailSite site) {
  const IoStatus status = failure;  // failure may be con.pending itself
  con.pending = IoStatus{};         // the report itself is written
  if (con.report_on_stderr) {
    LeaveConsole(con);
    WriteStderrLine(ReportLine(status, site));
    WriteStderrLine(ExplainLine(con, status));
  } else {
    WriteText(con, ReportLine(status, site));
    EndLine(con);
    LeaveConsole(con);
    WriteStderrLine(ExplainLine(con, status));
  }
  RemoveCleanupPaths();
  Exit(con, status.code);
}

void WriteFailureLine(Console& con, const IoStatus& status) {
  FlushOutput(con);
  WriteStderrLine(ExplainLine(con, status));
}

void WriteNotice(Console& con, std::string_view text) {
  FlushOutput(con);
  WriteStderrLine(std::string(con.program_name) + ": " + std::string(text));
}

void KeepPending(Console& con, IoStatus status) {
  if (!status.ok()) con.pending = std::move(status);
}

void CheckPending(Console& con, FailSite site) {
  if (!con.pending.ok()) ReportRunTimeFailure(con, con.pending, site);
}

void ExitOnWriteFailure(Console& con, int err) {
  // Standard output is lost: nothing more goes there, not even the reset.
  con.out.clear();
  con.colour_used = false;
  RestoreTerminalModes();
  const IoStatus status = ErrnoStatus(err, true, "cannot write to standard output");
  WriteStderrLine(ReportLine(IoStatus{kErrWriteFailed, err, ""}, kSiteConsoleWrite));
  WriteStderrLine(ExplainLine(con, status));
  RemoveCleanupPaths();
  Exit(con, kErrWriteFailed);
}

void ExitAsInterrupt(Console& con) {
  // A hung-up terminal takes no more output: this ending is written as far
  // as it goes, and a failed write does not turn it into another.
  ShowColour(con);
  con.out += "^C\r\n";
  if (con.colour_used) con.out += con.colour_escapes.reset;
  (void)WriteBuffered(con);
  RestoreTerminalModes();
  RemoveCleanupPaths();
  Exit(con, 255);
}

}  // namespace vt
