// libtinfo linked into the program (the fully static build).
#include <term.h>

#include "tinfo_calls.h"

namespace vt {

const TinfoCalls* TinfoLibrary() {
  static const TinfoCalls calls{&setupterm,   &tigetstr,    &tigetnum,
                                &set_curterm, &del_curterm, &tiparm};
  return &calls;
}

}  // namespace vt
