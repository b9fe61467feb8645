// The current screen line: what the text written since the last line feed
// left on the terminal's line, each character with its colour, and where the
// cursor stands on it. The signal paths use it to put the cursor on a fresh
// line before the program ends, and to show the line again after Ctrl-Z.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "charset.h"
#include "colour.h"

namespace vt {

struct ScreenLine {
  std::string cells;                  // the code page 437 code in each column
  std::vector<std::int16_t> colours;  // the colour of each column (see Console::colour)
  std::size_t column = 0;             // the cursor's column
};

// Follows text written in colour the way the terminal shows it: 13 returns
// to column 0, 10 starts a new (empty) line in the same column, 8 goes left
// (not past column 0), 7 changes nothing, every other code fills a column.
void TrackScreenText(ScreenLine& line, std::string_view text, int colour);

// What puts the cursor at the start of an empty line: nothing when it is
// there, 13 when the line is empty but the cursor is not at its start, and
// 13 10 when the line holds text.
std::string_view FreshLineEnding(const ScreenLine& line);

// Appends to out what shows the line again below the cursor, in its
// colours, with the cursor back in its column, and then sets the colour the
// program writes in now (now_colour; -1 the colour found at start). The
// terminal is taken to have its attributes reset before. escapes is null
// when no escapes are written. A line that would take more than max_bytes
// is left out; the colour is set either way. The cells are written in
// charset.
void AppendScreenLineRedraw(std::string& out, const ScreenLine& line, const ColourEscapes* escapes,
                            int now_colour, std::size_t max_bytes,
                            Charset charset = Charset::kUtf8);

}  // namespace vt
