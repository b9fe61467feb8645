/*
 * Turns the argument vector into one UserconvOptions value and answers the actions that need no
 * run. A shared scanner walks the arguments and hands option codes to a callback, which records
 * them in the result. An early outcome of that scan, or an operand left over after it, replaces
 * the action chosen so far.
 */
#include "options.h"

#include <getopt.h>

#include <string>
#include <string_view>

#include "command_line.h"

namespace vt {
namespace {

constexpr const char* kProgram = "userconv";

// getopt_long's codes of userconv's own options.
constexpr int kOptForce = kFirstOwnOption;
constexpr int kOptCheck = kFirstOwnOption + 1;

constexpr option kOwnOptions[] = {
    {"force", no_argument, nullptr, kOptForce},
    {"check", no_argument, nullptr, kOptCheck},
};

constexpr std::string_view kUsage =
    "Usage: userconv [--help | --version | --check] [--force] [--charset=NAME]";
// What --help writes after the usage line.
constexpr std::string_view kHelpText =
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
  const CommandLineAction scan =
      ScanOptions(argc, argv, kProgram, kOwnOptions, [&](int code, const char* value) {
        // Each flag sets its own field, so --check --force and --force --check give the same
        // result.
        if (code == kOptForce) options.force = true;
        if (code == kOptCheck) options.action = UserconvAction::kCheck;
        return code != kOptCharset || TakeCharsetOption(kProgram, value, options.charset);
      });
  if (scan != CommandLineAction::kRun) {
    // Overwrites a kCheck stored during the scan, so an early outcome wins over --check.
    options.action = ProgramAction<UserconvAction>(scan);
    return options;
  }
  // After the scan optind is the index of the first operand, or argc when there is none; only that
  // first operand is named.
  if (optind < argc) {
    WriteUnexpectedArgument(kProgram, argv[optind]);
    options.action = UserconvAction::kUsageError;
  }
  return options;
}

int AnswerUserconvOption(const UserconvOptions& options) {
  // data() drops the view's length; this works because kHelpText spans a whole literal, whose
  // terminating null ends the append.
  return AnswerCommandLine(SharedAction(options.action), kProgram,
                           std::string(kUsage) + "\n" + kHelpText.data(), kUsage);
}

}  // namespace vt
