// The console's terminfo capabilities through libtinfo's setupterm, for
// every case the direct read of the entry leaves to the library, and
// tiparm for a colour string the console's own expansion does not cover.
#include "terminfo_caps.h"
#include "tinfo_calls.h"

namespace vt {
namespace {

std::string Capability(const TinfoCalls& tinfo, const char* name) {
  char* s = tinfo.tigetstr(name);
  // tigetstr gives (char*)-1 for a name that is no string capability.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  return s;
}

}  // namespace

bool LibraryTerminfoCaps(const char* term, int out_fd, TerminfoCaps& caps) {
  const TinfoCalls* tinfo = TinfoLibrary();
  if (tinfo == nullptr) return false;
  int error = 0;
  if (tinfo->setupterm(term, out_fd, &error) != 0) {
    // A refused hard-copy type stays set up, and would make the next
    // setupterm fail too.
    if (::term* refused = tinfo->set_curterm(nullptr); refused != nullptr)
      tinfo->del_curterm(refused);
    return false;
  }
  TerminfoCaps c;
  c.has_command_character = !Capability(*tinfo, "cmdch").empty();
  c.colours = tinfo->tigetnum("colors");
  c.setaf = Capability(*tinfo, "setaf");
  c.bold = Capability(*tinfo, "bold");
  c.blink = Capability(*tinfo, "blink");
  c.sgr0 = Capability(*tinfo, "sgr0");
  tinfo->del_curterm(tinfo->set_curterm(nullptr));
  caps = std::move(c);
  return true;
}

bool LibraryExpandNumberCapability(const char* cap, int p1, std::string& out) {
  const TinfoCalls* tinfo = TinfoLibrary();
  if (tinfo == nullptr) return false;
  const char* s = tinfo->tiparm(cap, p1);
  if (s == nullptr) return false;
  out = s;
  return true;
}

}  // namespace vt
