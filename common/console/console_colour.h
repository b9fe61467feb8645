// Colour changes are written lazily: SetColour only records the colour, and
// its escape goes out just before the next character that takes a cell of
// the screen (or before a key read or wait, so what the operator types and
// a "^C" show in it). A colour nothing is written in costs no bytes.
#pragma once

#include "console.h"

namespace vt {

// Writes the escape that shows the current colour, if the terminal does not
// show it already. Line ends, carriage returns, backspaces and the bell
// take no cell and do not call for it.
void ShowColour(Console& con);

}  // namespace vt
