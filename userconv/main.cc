// userconv: converts the user list USERS (release 1.21) into USERSNEW
// (release 1.25). No arguments, no keys, no colours.
#include "console.h"
#include "conversion_run.h"

int main() {
  vt::ConversionRun run;
  vt::ConsoleSetup setup;
  setup.program_name = "userconv";
  vt::StartConsole(run.console, setup);
  vt::RunConversion(run);
}
