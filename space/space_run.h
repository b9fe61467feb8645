// The space program's run: argument, table, pause, usage line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "drives.h"

namespace vt {

// The longest single wait the console offers, in milliseconds.
inline constexpr std::uint32_t kLongestWaitMs = 65535;

inline constexpr std::string_view kSpaceUsage = "Space [Pause time in seconds]";

// The command line's usage, for a usage error.
inline constexpr std::string_view kSpaceCommandUsage =
    "Usage: space [--charset=NAME] [--json] [PAUSE | --help | --version]";

inline constexpr std::string_view kSpaceHelp =
    "Usage: space [--charset=NAME] [--json] [PAUSE]\n"
    "   or: space --help | --version\n"
    "Show the total, used and free space of the drives C: to K:.\n"
    "\n"
    "C: is the root file system; D: to K: are the further disk and network file\n"
    "systems in the order they were mounted. A drive that does not answer\n"
    "within 2 seconds gets no row and a line on standard error. PAUSE is a\n"
    "number of seconds to wait after the table (decimal, or $ and hexadecimal\n"
    "digits). No file is changed.\n"
    "\n"
    "Options (before PAUSE):\n"
    "      --charset=NAME\n"
    "                 the table as utf-8, cp437 (the bytes themselves, for\n"
    "                 ANSI-BBS terminals) or ascii; the default is cp437 when\n"
    "                 TERM is ansi-bbs, syncterm, pcansi* or ansi.sys*,\n"
    "                 otherwise utf-8; --json is UTF-8 whatever it says\n"
    "      --json     write the drives as one JSON object, sizes in bytes;\n"
    "                 no table and no pause\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Manual: man space\n";

// What the options ask for. The options stand in front; the first word that
// is not one of them (a pause time such as -3, +5 or $A, or anything else,
// an unknown --word included) and the words after it are the operands.
// An unknown or missing NAME of --charset=NAME (or --charset NAME) is a
// usage error, its line written here.
struct SpaceOptions {
  CommandLineAction action = CommandLineAction::kRun;  // kHelp or kVersion decide at once
  bool json = false;                                   // --json
  std::optional<Charset> charset;                      // none: the one TERM implies
  std::vector<std::string_view> operands;
};

[[nodiscard]] SpaceOptions ReadSpaceOptions(const std::vector<std::string_view>& args);

// The program's whole state for its run.
struct SpaceState {
  Console con;
  const Drives* drives = nullptr;
  // How a wait is made: WaitMs in the program; tests record the requests.
  std::function<void(Console&, std::uint16_t)> wait_ms = WaitMs;
  std::int16_t pause_seconds = 0;
  bool pause_requested = false;  // the first argument is a valid number
  bool bad_argument = false;     // it is not
};

// Reads the first of operands into the flags and pause_seconds; further
// operands are ignored.
void ReadPauseArgument(SpaceState& state, const std::vector<std::string_view>& operands);

// Waits pause_seconds seconds as successive waits of at most kLongestWaitMs.
// A pause of 0 or less waits nothing.
void Pause(SpaceState& state);

// The whole run after the console is set up: empty line, table, pause or
// usage line. Gives the exit status (always 0).
// REQUIRES: state.drives set and state.con started.
int RunSpace(SpaceState& state, const std::vector<std::string_view>& operands);

// The run of --json, without the console: the JSON object on standard
// output and nothing else (a pause time is not waited for), status 0, or
// 101 when standard output cannot be written. A bad pause time gives the
// usage line on standard error, no JSON and kUsageErrorStatus.
int RunSpaceJson(const Drives& drives, const std::vector<std::string_view>& operands);

// Ctrl-C (SIGINT) ends the --json run with status 255, as it ends the
// table, with nothing more written: the JSON object goes out whole at the
// end or not at all.
void EndJsonRunOnInterrupt();

}  // namespace vt
