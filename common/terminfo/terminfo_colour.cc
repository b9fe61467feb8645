// Colour escapes from the terminal's terminfo entry. Only the strings are
// kept: they are all a signal path needs.
#include "colour.h"
#include "terminfo_caps.h"

namespace vt {
namespace {

// A terminfo string without its padding marks ($<2>): those are
// delays for tputs, not bytes for the terminal, and we write the bytes
// ourselves.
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

}  // namespace

bool TerminfoColourEscapes(const char* term, int out_fd, ColourEscapes& escapes) {
  TerminfoCaps caps;
  if (!ReadTerminfoCaps(term, caps) && !LibraryTerminfoCaps(term, out_fd, caps)) return false;
  ColourEscapes e;
  const std::string setaf = WithoutPadding(caps.setaf.c_str());
  e.bold = WithoutPadding(caps.bold.c_str());
  e.blink = WithoutPadding(caps.blink.c_str());
  e.reset = WithoutPadding(caps.sgr0.c_str());
  if (!setaf.empty() && caps.colours >= 8) {
    e.bright_by_bold = caps.colours < 16;
    for (int c = 0; c < 16; ++c) {
      const int a = e.bright_by_bold ? AnsiColourOf(c) & 7 : AnsiColourOf(c);
      std::string s;
      if (ExpandNumberCapability(setaf, a, s) || LibraryExpandNumberCapability(setaf.c_str(), a, s))
        e.foreground[c] = WithoutPadding(s.c_str());
    }
  }
  if (e.bright_by_bold && e.bold.empty()) e.bright_by_bold = false;
  escapes = std::move(e);
  return true;
}

}  // namespace vt
