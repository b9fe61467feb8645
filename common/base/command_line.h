// What the three programs' command lines share: --help and --version answered
// on standard output, usage errors on standard error, all before the console
// is set up, so none of it touches the terminal's modes or any file.
#pragma once

#include <string_view>

namespace vt {

// Exit status of a command line the program does not take.
inline constexpr int kUsageErrorStatus = 2;

// What a command line asks for, as far as the three programs share it.
enum class CommandLineAction {
  kRun,         // no options: the program's usual run
  kHelp,        // --help, -h
  kVersion,     // --version
  kUsageError,  // a bad option or an operand; its line is already on standard error
};

// REQUIRES: action is not kRun. Writes help_text or the version line to
// standard output, or usage to standard error, and gives the exit status:
// 0, or kUsageErrorStatus after a usage error.
int AnswerCommandLine(CommandLineAction action, const char* program, std::string_view help_text,
                      std::string_view usage);

// Writes text to standard output. Gives the exit status: 0, or 101 with a
// line on standard error when it could not be written.
int WriteHelpText(const char* program, std::string_view text);

// Writes "program VERSION" and a line end (the package version); status as
// WriteHelpText.
int WriteVersionLine(const char* program);

// Writes usage and a line end to standard error; gives kUsageErrorStatus.
int WriteUsageLine(std::string_view usage);

// Writes "program: unexpected argument 'word'" to standard error.
void WriteUnexpectedArgument(const char* program, const char* word);

// Prepares a getopt_long(3) scan of argv: getopt's state reset, and argv[0]
// set to program, so that getopt's own messages for a bad option or a
// missing argument name the program without its path
// ("userconv: unrecognized option '--dry-run'"); getopt_long then gives '?'.
// REQUIRES: short options not beginning with ':' (that silences getopt).
void StartOptionScan(char** argv, int argc, const char* program);

}  // namespace vt
