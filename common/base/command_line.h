// What the three programs' command lines share: --help and --version answered
// on standard output, usage errors on standard error, all before the console
// is set up, so none of it touches the terminal's modes or any file.
#pragma once

#include <getopt.h>

#include <functional>
#include <optional>
#include <span>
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

// Writes text (the help, the version line, space's JSON) to standard
// output. Gives the exit status: 0, or 101 with a
// line on standard error when it could not be written.
int WriteStandardOutput(const char* program, std::string_view text);

// Writes "program VERSION" and a line end (the package version); status as
// WriteStandardOutput.
int WriteVersionLine(const char* program);

// Writes usage and a line end to standard error; gives kUsageErrorStatus.
int WriteUsageLine(std::string_view usage);

// Writes "program: unexpected argument 'word'" to standard error.
void WriteUnexpectedArgument(const char* program, const char* word);

// getopt_long(3) codes of the options the three programs share; a
// program's own options take codes from kFirstOwnOption up.
inline constexpr int kOptHelp = 'h';
inline constexpr int kOptVersion = 256;
inline constexpr int kOptCharset = 257;
inline constexpr int kFirstOwnOption = 258;

// The shared options: --help (-h), --version and --charset NAME.
inline constexpr option kSharedOptions[] = {
    {"help", no_argument, nullptr, kOptHelp},
    {"version", no_argument, nullptr, kOptVersion},
    {"charset", required_argument, nullptr, kOptCharset},
};

// Reads argv's options with getopt_long(3): the shared ones and own, the
// program's (its codes from kFirstOwnOption). --help or --version ends the
// scan with that action, a bad option with kUsageError (getopt's line
// written); every other option, --charset included, goes to take(code,
// value), which gives false, its line written, to end the scan with
// kUsageError. kRun when every option was taken; optind is then the first
// operand. argv[0] is replaced by program.
CommandLineAction ScanOptions(int argc, char** argv, const char* program,
                              std::span<const option> own,
                              const std::function<bool(int code, const char* value)>& take);

// A program's own action for a scan that ended at --help, --version or a
// usage error, and back; Action has kHelp, kVersion and kUsageError too.
template <typename Action>
Action ProgramAction(CommandLineAction scan) {
  return scan == CommandLineAction::kHelp      ? Action::kHelp
         : scan == CommandLineAction::kVersion ? Action::kVersion
                                               : Action::kUsageError;
}
template <typename Action>
CommandLineAction SharedAction(Action action) {
  return action == Action::kHelp      ? CommandLineAction::kHelp
         : action == Action::kVersion ? CommandLineAction::kVersion
                                      : CommandLineAction::kUsageError;
}

// The entry of table that word names, for a program that reads its words
// itself: "--NAME", "-h" for --help, or "--NAME=VALUE" for an option that
// takes a value (VALUE into value; "--NAME" alone leaves value empty, the
// value being the next word); null for any other word.
const option* FindOptionWord(std::span<const option> table, std::string_view word,
                             std::optional<std::string_view>& value);

// Prepares a getopt_long(3) scan of argv: getopt's state reset, and argv[0]
// set to program, so that getopt's own messages for a bad option or a
// missing argument name the program without its path
// ("userconv: unrecognized option '--dry-run'"); getopt_long then gives '?'.
// REQUIRES: short options not beginning with ':' (that silences getopt).
void StartOptionScan(char** argv, int argc, const char* program);

}  // namespace vt
