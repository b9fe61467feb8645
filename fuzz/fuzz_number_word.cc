// ParseNumberWord against a plain reference parse of the same rule: an
// optional + or -, then one or more decimal digits, or $ and one or more
// hexadecimal digits (either case), nothing after them, the signed value
// from -32768 to 32767. Any disagreement, in the verdict or the value, is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "number_word.h"

namespace {

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

// The reference: every digit is read, the magnitude saturates far above the
// range so a long run of digits cannot overflow, then the range is checked.
bool ReferenceParse(std::string_view word, std::int16_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
    negative = word[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < word.size() && word[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == word.size()) return false;
  long long magnitude = 0;
  for (; i < word.size(); ++i) {
    const int d = DigitValue(word[i], base);
    if (d < 0) return false;
    magnitude = magnitude * base + d;
    if (magnitude > 1'000'000) magnitude = 1'000'000;
  }
  const long long signed_value = negative ? -magnitude : magnitude;
  if (signed_value < -32768 || signed_value > 32767) return false;
  value = static_cast<std::int16_t>(signed_value);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view word(reinterpret_cast<const char*>(data), size);
  std::int16_t want = 0;
  std::int16_t got = 0;
  const bool want_ok = ReferenceParse(word, want);
  const bool got_ok = vt::ParseNumberWord(word, got);
  if (want_ok != got_ok || (want_ok && want != got)) {
    std::fprintf(stderr, "fuzz_number_word: \"%.*s\": reference %s %d, ParseNumberWord %s %d\n",
                 static_cast<int>(size), word.data(), want_ok ? "accepts" : "refuses", want,
                 got_ok ? "accepts" : "refuses", got);
    std::abort();
  }
  return 0;
}
