// userconv: converts the user list USERS (release 1.21) into USERSNEW
// (release 1.25). No keys, no colours; the only options are --help and
// --version.
#include <string_view>

#include "command_line.h"
#include "console.h"
#include "conversion_run.h"

namespace {

constexpr const char* kProgram = "userconv";
constexpr std::string_view kUsage = "Usage: userconv [--help | --version]";
constexpr std::string_view kHelpText =
    "Usage: userconv [--help | --version]\n"
    "Convert the board's user list from release 1.21 to release 1.25.\n"
    "\n"
    "Run it in the board's folder. It reads USERS (1.21 records of 794 bytes)\n"
    "and writes USERSNEW (1.25 records of 797 bytes) beside it; USERS is not\n"
    "changed. Keep USERS, then put USERSNEW in its place.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Manual: man userconv\n";

}  // namespace

int main(int argc, char** argv) {
  const vt::CommandLineAction action = vt::ReadHelpAndVersion(argc, argv, kProgram);
  if (action != vt::CommandLineAction::kRun) {
    return vt::AnswerCommandLine(action, kProgram, kHelpText, kUsage);
  }
  vt::ConversionRun run;
  vt::ConsoleSetup setup;
  setup.program_name = kProgram;
  vt::StartConsole(run.console, setup);
  vt::RunConversion(run);
}
