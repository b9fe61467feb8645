// The escape sequences that show the sixteen PC colours and blinking on a
// terminal: taken from its terminfo entry, or plain ANSI for a terminal
// terminfo does not know. Foreground only; the background is never set.
#pragma once

#include <string>

namespace vt {

struct ColourEscapes {
  std::string foreground[16];   // per PC colour; empty when the terminal has no colours
  bool bright_by_bold = false;  // 8-colour terminal: colours 8..15 are bold 0..7
  std::string bold;
  std::string blink;  // empty when the terminal cannot blink
  std::string reset;  // sgr0: every attribute off
  // Each colour's escape sets every attribute afresh (ESC [ 0 ; ... m, the
  // ANSI.SYS form): a blinking colour is blinking[c], and bold and blink
  // are never written alone.
  bool whole_attributes = false;
  std::string blinking[16];
};

// What the terminal shows now (after the escapes written so far).
struct ColourState {
  bool bold = false;
  bool blink = false;
};

// The ANSI colour number of PC colour c: bits 0 and 2 swapped
// (PC 1 blue is ANSI 4, PC 4 red is ANSI 1).
int AnsiColourOf(int c);

// ESC [ 3x m / ESC [ 9x m, ESC [ 5 m, ESC [ 0 m.
ColourEscapes AnsiColourEscapes();

// The ANSI.SYS form that ANSI-BBS clients render, which knows no 90..97:
// ESC [ 0 ; 3x m for colours 0..7, ESC [ 0 ; 1 ; 3x m for 8..15, a 5 before
// the 3x for blinking ones, ESC [ 0 m as the reset.
ColourEscapes AnsiSysColourEscapes();

// The escapes for a terminal type term that terminfo does not know: the
// ANSI.SYS form for the code page 437 types (those that choose the cp437
// charset, CharsetOfTerminal), plain ANSI for every other type and for none.
ColourEscapes FallbackColourEscapes(const char* term);

// How a console finds the escapes of terminal type term (nullptr: $TERM);
// false when it does not know them. TerminfoColourEscapes (vt_terminfo,
// terminfo_colour.h) is the one the programs use.
using ColourEscapeLookup = bool (*)(const char* term, int out_fd, ColourEscapes& escapes);

// The escapes that switch the screen from state to PC colour c (0..15),
// blinking or not; state is updated. Turning blink or bold off needs a reset
// and then the colour again.
std::string ColourChange(const ColourEscapes& escapes, ColourState& state, int c, bool blink);

}  // namespace vt
