// Colour escapes from the terminal's terminfo entry: setupterm reads it,
// tigetstr and tigetnum give the capabilities, tiparm expands setaf for
// each colour. Only the strings are kept: they are all a signal path needs.
#include "terminfo_colour.h"

#include <term.h>

#include <string>

#include "number_parameters.h"

namespace vt {
namespace {

// A terminfo string without its padding marks ($<2>): those are delays for
// tputs, not bytes for the terminal, and the console writes the bytes itself.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (; *s != '\0'; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      const char* end = s + 2;
      while (*end != '\0' && *end != '>') ++end;
      if (*end == '>') {
        s = end;
        continue;
      }
    }
    out.push_back(*s);
  }
  return out;
}

// A string capability of the current terminal, nullptr when it has none
// (tigetstr gives (char*)-1 for a name that is no string capability).
const char* Capability(const char* name) {
  const char* s = tigetstr(name);
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

std::string Text(const char* s) { return s == nullptr ? "" : WithoutPadding(s); }

}  // namespace

bool TerminfoColourEscapes(const char* term, int out_fd, ColourEscapes& escapes) {
  int error = 0;
  if (setupterm(term, out_fd, &error) != 0) {  // 0 is curses.h's OK
    // A refused hard-copy type stays set up, and would make the next
    // setupterm fail too.
    if (TERMINAL* refused = set_curterm(nullptr); refused != nullptr) del_curterm(refused);
    return false;
  }
  const int colours = tigetnum("colors");
  const char* setaf = Capability("setaf");
  ColourEscapes e;
  e.bold = Text(Capability("bold"));
  e.blink = Text(Capability("blink"));
  e.reset = Text(Capability("sgr0"));
  bool usable = true;
  if (setaf != nullptr && colours >= 8) {
    usable = TakesOnlyNumbers(setaf);
    e.bright_by_bold = colours < 16;
    for (int c = 0; c < 16 && usable; ++c) {
      const int a = e.bright_by_bold ? AnsiColourOf(c) & 7 : AnsiColourOf(c);
      // Nine numbers: a %p2 to %p9 reads 0, never past what was passed.
      e.foreground[c] = Text(tiparm(setaf, a, 0, 0, 0, 0, 0, 0, 0, 0));
    }
  }
  del_curterm(set_curterm(nullptr));
  if (!usable) return false;
  if (e.bright_by_bold && e.bold.empty()) e.bright_by_bold = false;
  escapes = std::move(e);
  return true;
}

}  // namespace vt
