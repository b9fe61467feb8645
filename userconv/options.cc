/*
 * Turns the command line into a UserconvOptions value and answers the actions that convert or
 * check nothing. ReadUserconvOptions lets getopt_long walk the arguments and stops at the first
 * one that settles the outcome. main runs the conversion or the check itself and passes the other
 * actions to AnswerUserconvOption, whose result becomes the exit status. The scan keeps its
 * position in getopt's globals optind and optarg, so optind means the first operand only once the
 * loop has ended.
 */
#include "options.h"

#include <getopt.h>

#include <string_view>

#include "command_line.h"

namespace vt {
namespace {

constexpr const char* kProgram = "userconv";

// getopt_long's codes; long options without a short form get codes past
// the character range.
constexpr int kOptHelp = 'h';
// Above 255, so no short option's character can equal one of these codes in the switch.
constexpr int kOptVersion = 256;
constexpr int kOptForce = 257;
constexpr int kOptCheck = 258;
constexpr int kOptCharset = 259;

constexpr const char* kShortOptions = "h";
// getopt_long also accepts unambiguous prefixes: --f means --force, while --ch fits both --check
// and --charset and is refused. The row of nulls ends the table.
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, kOptHelp},
    {"version", no_argument, nullptr, kOptVersion},
    {"force", no_argument, nullptr, kOptForce},
    {"check", no_argument, nullptr, kOptCheck},
    {"charset", required_argument, nullptr, kOptCharset},
    {nullptr, 0, nullptr, 0},
};

// The first line of kHelpText repeats this text as a separate literal, so change both together.
constexpr std::string_view kUsage =
    "Usage: userconv [--help | --version | --check] [--force] [--charset=NAME]";
constexpr std::string_view kHelpText =
    "Usage: userconv [--help | --version | --check] [--force] [--charset=NAME]\n"
    "Convert the board's user list from release 1.21 to release 1.25.\n"
    "\n"
    "Run it in the board's folder. It reads USERS (1.21 records of 794 bytes)\n"
    "and writes USERSNEW (1.25 records of 797 bytes) beside it; USERS is not\n"
    "changed. Keep USERS, then put USERSNEW in its place. A USERS that holds\n"
    "1.25 records already is refused (status 1) and no USERSNEW is written.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "      --check    report on USERS and write no file: the number of records,\n"
    "                 a partial record at its end, and each record whose texts\n"
    "                 claim more characters than their fields hold (records\n"
    "                 numbered from 1); status 1 when anything is found\n"
    "      --force    take USERS as 1.21 records whatever its length\n"
    "      --charset=NAME\n"
    "                 utf-8, cp437 or ascii, as the other board tools take it;\n"
    "                 what userconv writes is plain ASCII in each\n"
    "\n"
    "Manual: man userconv\n";

}  // namespace

UserconvOptions ReadUserconvOptions(int argc, char** argv) {
  UserconvOptions options;
  StartOptionScan(argv, argc, kProgram);
  for (;;) {
    const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (code == -1) break;
    switch (code) {
      // Returns at once, so in "--help --bogus" the bad option is never looked at, and "--check
      // --help" shows the help.
      case kOptHelp: options.action = UserconvAction::kHelp; return options;
      case kOptVersion: options.action = UserconvAction::kVersion; return options;
      case kOptForce: options.force = true; break;
      case kOptCheck: options.action = UserconvAction::kCheck; break;
      case kOptCharset:
        // required_argument means optarg is set here; a --charset without a name arrives as '?'
        // instead.
        if (!TakeCharsetOption(kProgram, optarg, options.charset)) {
          options.action = UserconvAction::kUsageError;
          return options;
        }
        break;
      default:  // '?': getopt has named the bad option
        options.action = UserconvAction::kUsageError;
        return options;
    }
  }
  // Whatever the scan left over is an operand, and userconv takes none; only the first is named.
  if (optind < argc) {
    WriteUnexpectedArgument(kProgram, argv[optind]);
    options.action = UserconvAction::kUsageError;
  }
  return options;
}

int AnswerUserconvOption(const UserconvOptions& options) {
  // Starting from kUsageError means just the two other answers need a test.
  CommandLineAction answer = CommandLineAction::kUsageError;
  if (options.action == UserconvAction::kHelp) answer = CommandLineAction::kHelp;
  if (options.action == UserconvAction::kVersion) answer = CommandLineAction::kVersion;
  return AnswerCommandLine(answer, kProgram, kHelpText, kUsage);
}

}  // namespace vt
