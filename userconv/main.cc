// userconv: converts the user list USERS (release 1.21) into USERSNEW
// (release 1.25). No arguments, no keys, no colours.
#include <csignal>

#include "console.h"
#include "conversion_run.h"

int main() {
  vt::ConversionRun run;
  vt::ConsoleSetup setup;
  setup.program_name = "userconv";
  vt::StartConsole(run.console, setup);
  // Under a file-size limit (ulimit -f) the default SIGXFSZ would kill the
  // run silently and leave the temporary file behind; ignored, the write
  // fails with EFBIG and ends through the failure report like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  vt::RunConversion(run);
}
