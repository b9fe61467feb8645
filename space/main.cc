// space: the total, used and free space of the drives C: to K:, with an
// optional pause in seconds afterwards.
#include <string_view>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "linux_drives.h"
#include "space_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const vt::CommandLineAction action = vt::SpaceCommandLineAction(args);
  if (action != vt::CommandLineAction::kRun) {
    return vt::AnswerCommandLine(action, "space", vt::kSpaceHelp, vt::kSpaceUsage);
  }
  const vt::LinuxDrives drives = vt::LoadLinuxDrives();
  vt::SpaceState state;
  state.drives = &drives;
  vt::StartConsole(state.con, vt::ConsoleSetup{.program_name = "space"});
  const int status = vt::RunSpace(state, args);
  // A drive that did not answer may hold its query thread in the kernel.
  if (vt::AnyDriveGivenUp(drives)) vt::SkipExitHandlers(state.con);
  vt::EndProgram(state.con, status);
}
