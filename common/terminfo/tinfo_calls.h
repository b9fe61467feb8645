// The libtinfo functions the console calls, reached through one table. The
// default build loads the shared library only on first use, so the many
// starts that never need it (the entry read directly, its colour string
// expanded here) skip mapping and relocating it; the fully static build
// has the library linked in.
#pragma once

struct term;  // libtinfo's TERMINAL

namespace vt {

struct TinfoCalls {
  int (*setupterm)(const char* term, int fd, int* error);
  char* (*tigetstr)(const char* name);
  int (*tigetnum)(const char* name);
  term* (*set_curterm)(term* terminal);
  int (*del_curterm)(term* terminal);
  char* (*tiparm)(const char* cap, ...);
};

// The table, nullptr when libtinfo cannot be loaded. The first call loads
// it; later calls give the same answer.
const TinfoCalls* TinfoLibrary();

}  // namespace vt
