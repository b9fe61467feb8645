// ExpandNumberCapability against libtinfo's tiparm: for any string it
// covers, and any number, it must give tiparm's bytes. The first two bytes
// of the input are the number (signed), the rest the string.
#include <term.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "terminfo_caps.h"

namespace {

// libtinfo keeps what it learnt of every string tiparm was given for the
// rest of the run, and drops it all when a terminal description is freed:
// without this a long run grows by every new string it tries.
void DropTiparmCache() {
  static unsigned calls = 0;
  if (++calls % 4096 != 0) return;
  int error = 0;
  if (setupterm("xterm", 1, &error) == 0) del_curterm(cur_term);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int p1 = static_cast<std::int16_t>(data[0] | (data[1] << 8));
  const std::string cap(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string own;
  if (!vt::ExpandNumberCapability(cap, p1, own)) return 0;
  DropTiparmCache();
  const char* library = tiparm(cap.c_str(), p1);
  if (library == nullptr || own != library) {
    std::fprintf(stderr, "fuzz_terminfo_param: \"%s\" for %d gives \"%s\", tiparm \"%s\"\n",
                 cap.c_str(), p1, own.c_str(), library == nullptr ? "(null)" : library);
    std::abort();
  }
  return 0;
}
