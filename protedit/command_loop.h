// The command loop: status line, menu line, one key per command; and the
// way out through Quit.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor.h"

namespace vt {

// Runs the loop until Q, then quits: asks "Save Changes?" when edited_flag
// is set, says goodbye, closes the file and ends with status 0. A Y whose
// save did not happen (the operator would not write over another program's
// list, or another editor holds it) goes back to the loop instead.
// REQUIRES: the list is loaded (OpenList).
[[noreturn]] void RunCommandLoop(Editor& ed);

// Writes question and a space in colour (red unless given), reads one key
// in light cyan; Y or y writes "Yes" and gives true, any other key "No" and
// false. Light cyan stays current.
bool AskYesNo(Console& con, std::string_view question, std::uint8_t colour = kRed);

}  // namespace vt
