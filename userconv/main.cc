// userconv: converts the user list USERS (release 1.21) into USERSNEW
// (release 1.25), or with --check reports on USERS. No keys, no colours;
// its output is ASCII in every charset.
#include "check_run.h"
#include "console.h"
#include "conversion_run.h"
#include "options.h"

int main(int argc, char** argv) {
  const vt::UserconvOptions options = vt::ReadUserconvOptions(argc, argv);
  vt::ConsoleSetup setup;
  setup.program_name = "userconv";
  setup.charset = vt::ChosenCharset(options.charset);
  switch (options.action) {
    case vt::UserconvAction::kConvert: {
      vt::ConversionRun run;
      run.force = options.force;
      vt::StartConsole(run.console, setup);
      vt::RunConversion(run);
    }
    case vt::UserconvAction::kCheck: {
      // A report: the terminal's modes stay as they are.
      vt::UsersCheck check;
      check.force = options.force;
      setup.raw_keys = false;
      vt::StartConsole(check.console, setup);
      vt::RunCheck(check);
    }
    default: return vt::AnswerUserconvOption(options);
  }
}
