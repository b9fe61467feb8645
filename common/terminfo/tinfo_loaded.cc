// libtinfo opened at run time by its shared library name, on first use.
// The name is the library's soname, taken when the build is configured,
// so the loader finds the same library (and its security updates) that
// linking against it would.
#include <dlfcn.h>

#include "tinfo_calls.h"

namespace vt {
namespace {

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  void* address = dlsym(library, name);
  if (address == nullptr) return false;
  function = reinterpret_cast<Function>(address);
  return true;
}

const TinfoCalls* Load() {
  void* library = dlopen(VT_TINFO_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static TinfoCalls calls{};
  if (!Find(library, "setupterm", calls.setupterm) || !Find(library, "tigetstr", calls.tigetstr) ||
      !Find(library, "tigetnum", calls.tigetnum) ||
      !Find(library, "set_curterm", calls.set_curterm) ||
      !Find(library, "del_curterm", calls.del_curterm) || !Find(library, "tiparm", calls.tiparm)) {
    dlclose(library);
    return nullptr;
  }
  return &calls;  // the library stays open for the rest of the run
}

}  // namespace

const TinfoCalls* TinfoLibrary() {
  static const TinfoCalls* const calls = Load();
  return calls;
}

}  // namespace vt
