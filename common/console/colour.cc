// Colour escapes: plain ANSI, the ANSI.SYS form, and the change from one
// colour to the next.
#include "colour.h"

#include "charset.h"

namespace vt {

// Bits 1 and 3 stay, bits 0 and 2 trade places and higher bits drop out, so the result is 0..15:
// PC 12 (1100) gives 9 (1001).
int AnsiColourOf(int c) { return (c & 0b1010) | ((c & 1) << 2) | ((c >> 2) & 1); }

ColourEscapes AnsiColourEscapes() {
  ColourEscapes e;
  for (int c = 0; c < 16; ++c) {
    const int a = AnsiColourOf(c);
    e.foreground[c] = (a < 8 ? "\x1b[3" : "\x1b[9") + std::to_string(a & 7) + "m";
  }
  e.bold = "\x1b[1m";
  e.blink = "\x1b[5m";
  e.reset = "\x1b[0m";
  return e;
}

ColourEscapes AnsiSysColourEscapes() {
  ColourEscapes e;
  for (int c = 0; c < 16; ++c) {
    const int a = AnsiColourOf(c);
    // The leading 0 clears what the colour before left on, so no separate reset is needed. PC 12
    // gives ESC [ 0 ; 1 ; 31 m.
    const char* start = a < 8 ? "\x1b[0;" : "\x1b[0;1;";
    const std::string colour{'3', static_cast<char>('0' + (a & 7)), 'm'};
    e.foreground[c].append(start).append(colour);
    e.blinking[c].append(start).append("5;").append(colour);
  }
  e.whole_attributes = true;
  e.reset = "\x1b[0m";
  return e;
}

ColourEscapes FallbackColourEscapes(const char* term) {
  return CharsetOfTerminal(term) == Charset::kCp437 ? AnsiSysColourEscapes() : AnsiColourEscapes();
}

std::string ColourChange(const ColourEscapes& escapes, ColourState& state, int c, bool blink) {
  // Each of these escapes sets every attribute: what the screen shows
  // before it plays no part.
  if (escapes.whole_attributes) {
    // state is left untouched on this path; the mask keeps the index within the 16 entries.
    return blink ? escapes.blinking[c & 15] : escapes.foreground[c & 15];
  }
  const bool want_bold = escapes.bright_by_bold && (AnsiColourOf(c) & 8) != 0;
  const bool want_blink = blink && !escapes.blink.empty();
  std::string out;
  // The reset clears bold and blink together. Clearing state with it makes the tests below write
  // again whichever of the two is still wanted.
  if ((state.bold && !want_bold) || (state.blink && !want_blink)) {
    out += escapes.reset;
    state = ColourState{};
  }
  // Has to follow the reset, which drops the colour as well.
  out += escapes.foreground[c & 15];
  if (want_bold && !state.bold) out += escapes.bold;
  if (want_blink && !state.blink) out += escapes.blink;
  state.bold = want_bold;
  state.blink = want_blink;
  return out;
}

}  // namespace vt
