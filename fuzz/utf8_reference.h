// The C library's UTF-8 decoder as a reference for the fuzz targets:
// mbrtowc in the C.UTF-8 locale, except that the old forms of code points
// above U+10FFFF, which glibc still reads and UTF-8 no longer has, count as
// not well-formed.
#pragma once

#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string_view>

namespace fuzz {

// For LLVMFuzzerInitialize: the C.UTF-8 locale for mbrtowc, or the run ends.
inline void UseUtf8Locale(const char* target) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
    std::fprintf(stderr, "%s: no C.UTF-8 locale\n", target);
    std::abort();
  }
}

// The length of the well-formed sequence at the start of bytes (1 for a
// NUL byte) and its code point, or 0 when bytes starts with none.
// REQUIRES: !bytes.empty().
inline std::size_t Utf8SequenceAt(std::string_view bytes, char32_t& code) {
  std::mbstate_t state{};
  wchar_t wc = 0;
  const std::size_t n = std::mbrtowc(&wc, bytes.data(), bytes.size(), &state);
  if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) ||
      static_cast<char32_t>(wc) > 0x10FFFF) {
    return 0;
  }
  code = static_cast<char32_t>(wc);
  return n == 0 ? 1 : n;
}

// C0 controls, DEL and C1 controls.
inline bool IsControl(char32_t c) { return c < 32 || (c >= 127 && c <= 0x9f); }

}  // namespace fuzz
