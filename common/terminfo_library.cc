// The console's terminfo capabilities through libtinfo's setupterm, for
// every case the direct read of the entry leaves to the library.
#include <term.h>

#include "terminfo_caps.h"

namespace vt {
namespace {

std::string Capability(const char* name) {
  char* s = tigetstr(name);
  // tigetstr gives (char*)-1 for a name that is no string capability.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  return s;
}

}  // namespace

bool LibraryTerminfoCaps(const char* term, int out_fd, TerminfoCaps& caps) {
  int error = 0;
  if (setupterm(term, out_fd, &error) != 0) {
    // A refused hard-copy type stays set up, and would make the next
    // setupterm fail too.
    if (cur_term != nullptr) del_curterm(cur_term);
    return false;
  }
  TerminfoCaps c;
  c.has_command_character = !Capability("cmdch").empty();
  c.colours = tigetnum("colors");
  c.setaf = Capability("setaf");
  c.bold = Capability("bold");
  c.blink = Capability("blink");
  c.sgr0 = Capability("sgr0");
  del_curterm(cur_term);
  caps = std::move(c);
  return true;
}

}  // namespace vt
