// The terminal's colour escapes from its terminfo entry, through libtinfo.
// Only a program that shows colours links this library.
#pragma once

#include "colour.h"

namespace vt {

// The escapes of terminal type term (nullptr: $TERM), from setaf, bold,
// blink, sgr0 and the colors count. False when terminfo does not know the
// type, or its setaf takes anything but numbers (see TakesOnlyNumbers):
// the console then falls back to FallbackColourEscapes (plain ANSI, or the
// ANSI.SYS form for a code page 437 type). A ColourEscapeLookup.
[[nodiscard]] bool TerminfoColourEscapes(const char* term, int out_fd, ColourEscapes& escapes);

}  // namespace vt
