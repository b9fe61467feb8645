// TakesOnlyNumbers against libtinfo itself: every string the check accepts
// is expanded by tiparm with a number, as protedit expands setaf. The string
// ends right before a page that may not be read, so an expansion that reads
// past its end, takes a number for a pointer or divides INT_MIN by -1 stops
// the run with a signal.
#include <sys/mman.h>
#include <term.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "number_parameters.h"

// libtinfo keeps every string tiparm has seen in a cache; this empties it,
// so a long run does not grow without bound. Exported, not declared in term.h.
extern "C" void _nc_free_tparm(TERMINAL* terminal);

namespace {

// Two readable pages, then one that is not.
char* GuardedBuffer(std::size_t& room) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED || mprotect(static_cast<char*>(map) + 2 * page, page, PROT_NONE) != 0) {
    std::perror("fuzz_number_parameters: mmap");
    std::abort();
  }
  room = 2 * page;
  return static_cast<char*>(map);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::size_t room = 0;
  static char* const buffer = GuardedBuffer(room);
  if (size == 0) return 0;
  // The first byte is the number, the rest the string up to its first NUL.
  const int number = data[0] - 128;
  std::string_view cap(reinterpret_cast<const char*>(data + 1), size - 1);
  cap = cap.substr(0, cap.find('\0'));
  if (cap.size() >= room || !vt::TakesOnlyNumbers(cap)) return 0;
  char* const s = buffer + room - cap.size() - 1;
  std::memcpy(s, cap.data(), cap.size());
  s[cap.size()] = '\0';
  const char* out = tiparm(s, number, 0, 0, 0, 0, 0, 0, 0, 0);
  if (out == nullptr) {
    std::fprintf(stderr, "fuzz_number_parameters: tiparm refused an accepted string\n");
    std::abort();
  }
  _nc_free_tparm(nullptr);
  return 0;
}
