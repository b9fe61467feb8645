/*
 * Output here goes straight through SysWriteFull, with no stdio buffer to flush. AnswerCommandLine
 * picks the writer for an action and passes its exit status back instead of ending the program.
 * Help and version text share WriteHelpText, so both report a failed write the same way.
 */
#include "command_line.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "package_version.h"
#include "shown_text.h"
#include "status.h"
#include "sys_io.h"

namespace vt {

namespace {

// A failed write to standard error has nowhere left to be reported.
void WriteStderr(const std::string& text) {
  (void)SysWriteFull(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

int WriteHelpText(const char* program, std::string_view text) {
  const Transfer done = SysWriteFull(STDOUT_FILENO, text.data(), text.size());
  if (done.bytes == text.size()) return 0;
  // A write can stop short with no errno, when zero bytes were taken; EIO stands in, as
  // strerror(0) would read like success.
  const int err = done.err != 0 ? done.err : EIO;
  WriteStderr(std::string(program) + ": cannot write standard output: " + std::strerror(err) +
              "\n");
  return kErrWriteFailed;
}

int WriteVersionLine(const char* program) {
  return WriteHelpText(program, std::string(program) + " " + kPackageVersion + "\n");
}

int WriteUsageLine(std::string_view usage) {
  WriteStderr(std::string(usage) + "\n");
  return kUsageErrorStatus;
}

void WriteUnexpectedArgument(const char* program, const char* word) {
  WriteStderr(std::string(program) + ": unexpected argument '" + ShownText(word) + "'\n");
}

void StartOptionScan(char** argv, int argc, const char* program) {
  // Only the pointer is stored, so program must outlive the use of argv[0].
  if (argc > 0) argv[0] = const_cast<char*>(program);
  optind = 0;  // 0, not 1: glibc then also forgets a scan left half-way
  opterr = 1;
}

int AnswerCommandLine(CommandLineAction action, const char* program, std::string_view help_text,
                      std::string_view usage) {
  switch (action) {
    case CommandLineAction::kHelp: return WriteHelpText(program, help_text);
    case CommandLineAction::kVersion: return WriteVersionLine(program);
    case CommandLineAction::kUsageError:
    // kRun leaves the switch too and would be answered as a usage error, hence the precondition.
    case CommandLineAction::kRun: break;
  }
  return WriteUsageLine(usage);
}

}  // namespace vt
