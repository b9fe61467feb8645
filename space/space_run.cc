#include "space_run.h"

#include <algorithm>

#include "number_word.h"
#include "space_report.h"

namespace vt {

CommandLineAction SpaceCommandLineAction(const std::vector<std::string_view>& args) {
  if (args.empty()) return CommandLineAction::kRun;
  if (args.front() == "--help" || args.front() == "-h") return CommandLineAction::kHelp;
  if (args.front() == "--version") return CommandLineAction::kVersion;
  return CommandLineAction::kRun;
}

void ReadPauseArgument(SpaceState& state, const std::vector<std::string_view>& args) {
  if (args.empty()) return;
  std::int16_t value = 0;
  if (ParseNumberWord(args.front(), value)) {
    state.pause_seconds = value;
    state.pause_requested = true;
  } else {
    state.bad_argument = true;
  }
}

void Pause(SpaceState& state) {
  // A negative time would wrap round in the console's unsigned count and
  // wait for minutes; it waits nothing instead.
  if (state.pause_seconds <= 0) return;
  std::uint32_t remaining = static_cast<std::uint32_t>(state.pause_seconds) * 1000u;
  while (remaining > 0) {
    const std::uint32_t part = std::min(remaining, kLongestWaitMs);
    state.wait_ms(state.con, static_cast<std::uint16_t>(part));
    remaining -= part;
  }
}

int RunSpace(SpaceState& state, const std::vector<std::string_view>& args) {
  // The console writes through the terminal anyway, so the switch away from
  // direct screen memory has nothing to do here.
  EndLine(state.con);
  ReadPauseArgument(state, args);
  if (!state.bad_argument) {
    WriteTable(state.con, *state.drives);
    if (state.pause_requested) Pause(state);
  } else {
    WriteText(state.con, kSpaceUsage);
    EndLine(state.con);
    EndLine(state.con);
  }
  return 0;
}

}  // namespace vt
