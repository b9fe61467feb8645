// Setting up the console and choosing colours.
#include <unistd.h>

#include <cstdlib>

#include "console.h"
#include "console_colour.h"
#include "console_exit.h"
#include "standard_descriptors.h"
#include "terminal.h"

namespace vt {
namespace {

// Colour escapes only for a terminal, and never when NO_COLOR asks so.
bool WantEscapes(int out_fd) {
  const char* no_colour = std::getenv("NO_COLOR");
  // A NO_COLOR that is set but empty does not turn colour off.
  if (no_colour != nullptr && no_colour[0] != '\0') return false;
  return isatty(out_fd) == 1;
}

}  // namespace

void StartConsole(Console& con, const ConsoleSetup& setup) {
  if (setup.take_terminal) HoldStandardDescriptors();
  con.program_name = setup.program_name;
  con.in_fd = setup.in_fd;
  con.out_fd = setup.out_fd;
  con.charset = setup.charset;
  con.decoder.charset = setup.charset;
  con.escapes = setup.colour_escapes != nullptr && WantEscapes(setup.out_fd);
  // This has to come before TakeTerminal, which is handed the reset escape chosen here.
  if (con.escapes && !setup.colour_escapes(nullptr, setup.out_fd, con.colour_escapes)) {
    con.colour_escapes = FallbackColourEscapes(std::getenv("TERM"));
  }
  if (setup.take_terminal) {
    // Without raw keys the signal paths get no terminal to restore.
    const bool out_terminal =
        TakeTerminal(setup.raw_keys ? setup.in_fd : -1, setup.raw_keys ? setup.out_fd : -1,
                     con.escapes ? con.colour_escapes.reset : "");
    WatchMemory(con);
    // Without this flag, WriteBuffered skips the screen line redraw it otherwise prepares after
    // each write.
    con.track_line = setup.raw_keys && out_terminal;
  }
}

// Keeps the low four bits and folds everything from 16 up into one flag: 140 gives 12 | 16 = 28,
// which ShowColour splits into 12 and true.
void SetColour(Console& con, std::uint8_t c) { con.colour = (c & 15) | (c >= 16 ? 16 : 0); }

void ShowColour(Console& con) {
  const int colour = con.colour;
  if (colour == con.shown_colour) return;
  // Recorded even when escapes are off, so AppendShown does not call again for each character.
  con.shown_colour = colour;
  if (!con.escapes) return;
  const std::string change =
      ColourChange(con.colour_escapes, con.colour_state, colour & 15, colour >= 16);
  if (change.empty()) return;
  con.out += change;
  // Makes the exit paths append the reset; an empty change leaves it as it was.
  con.colour_used = true;
}

}  // namespace vt
