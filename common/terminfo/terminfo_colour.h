// The terminal's colour escapes from its terminfo entry, through libtinfo.
// Only a program that shows colours links this library.
#pragma once

#include <string_view>

#include "colour.h"

namespace vt {

// The escapes of terminal type term (nullptr: $TERM), from setaf, bold,
// blink, sgr0 and the colors count. False when terminfo does not know the
// type, or its setaf takes anything but numbers (a %s or %l in it): the
// console then falls back to plain ANSI. A ColourEscapeLookup.
[[nodiscard]] bool TerminfoColourEscapes(const char* term, int out_fd, ColourEscapes& escapes);

// True when the parameterised string cap pops a string (%s, also with
// printf flags or a width, or %l): tiparm, given numbers, would read one
// of them as a pointer.
[[nodiscard]] bool TakesStringParameter(std::string_view cap);

}  // namespace vt
