// The screen model: what a terminal shows for a program's output, the text
// of each line and the colour of each character, for assertions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt::test {

// Screen model. Colours are PC colour numbers 0..15 (ANSI colours mapped
// back, bold on an 8-colour terminal counted as bright), -1 for the
// terminal's default; blink separately.
struct Cell {
  char32_t ch = U' ';
  int colour = -1;
  bool blink = false;
};

struct Screen {
  std::vector<std::vector<Cell>> lines;  // every line ever written (no scroll-off)
  int cursor_row = 0;
  int cursor_col = 0;
};

// Interprets output the way a terminal of cols columns does: CR, LF (same
// column), BS (not past column 1), BEL ignored, SGR colour and attribute
// sequences, other escape sequences ignored (controls inside one still act;
// ESC, CAN and SUB end one, as on xterm), UTF-8 text, wrapping at cols.
Screen RenderScreen(std::string_view output, int cols = 80);

// The same as an ANSI.SYS-style renderer (an ANSI-BBS client) shows it:
// each byte is one code page 437 character (a cell holds the byte's value),
// and of the SGR parameters only 0, 1 (bright), 5 (blink) and 30..37 act;
// every other one (the bright 90..97, 22, 25, 39, ...) is unknown to it and
// skipped on its own.
Screen RenderAnsiSysScreen(std::string_view output, int cols = 80);

// Line row as UTF-8 text, trailing spaces removed.
std::string LineText(const Screen& screen, int row);
// All lines as UTF-8 text, each followed by '\n' (trailing spaces removed).
std::string ScreenText(const Screen& screen);
// The index of the first line at or after from_row whose text contains text, or -1.
int FindLine(const Screen& screen, std::string_view text, int from_row = 0);
// Colour of the cell at (row, col), -1 past the end of the line.
int ColourAt(const Screen& screen, int row, int col);
bool BlinkAt(const Screen& screen, int row, int col);

}  // namespace vt::test
