// space: the total, used and free space of the drives C: to K:, with an
// optional pause in seconds afterwards, or the same figures as JSON.
#include <string_view>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "linux_drives.h"
#include "space_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const vt::SpaceOptions options = vt::ReadSpaceOptions(args);
  if (options.action != vt::CommandLineAction::kRun) {
    return vt::AnswerCommandLine(options.action, "space", vt::kSpaceHelp, vt::kSpaceCommandUsage);
  }
  vt::LinuxDrives drives = vt::LoadLinuxDrives();
  // The drives are queried while the program sets up.
  vt::StartDriveQueries(drives);
  if (options.json) {
    vt::EndJsonRunOnInterrupt();
    return vt::RunSpaceJson(drives, options.operands);
  }
  vt::SpaceState state;
  state.drives = &drives;
  vt::StartConsole(state.con, vt::ConsoleSetup{.program_name = "space",
                                               .charset = vt::ChosenCharset(options.charset)});
  vt::EndProgram(state.con, vt::RunSpace(state, options.operands));
}
