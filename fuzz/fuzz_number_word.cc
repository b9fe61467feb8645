// ParseNumberWord against a plain reference parse of the same rule: an
// optional + or -, then one or more decimal digits, or $ and one or more
// hexadecimal digits (either case), nothing after them, the signed value
// from -32768 to 32767. Any disagreement, in the verdict or the value, is a
// finding.
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "number_word.h"

namespace {

// The reference takes another road than the parser: the word is split into
// sign, radix mark and digits, the digits are checked with the C character
// classes, and std::from_chars gives the magnitude (a range error refuses).
bool ReferenceParse(std::string_view word, std::int16_t& value) {
  const bool negative = !word.empty() && word.front() == '-';
  if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
  const bool hex = !word.empty() && word.front() == '$';
  if (hex) word.remove_prefix(1);
  if (word.empty()) return false;
  for (const char c : word) {
    const auto u = static_cast<unsigned char>(c);
    if (hex ? std::isxdigit(u) == 0 : std::isdigit(u) == 0) return false;
  }
  long long magnitude = 0;
  const auto [end, ec] =
      std::from_chars(word.data(), word.data() + word.size(), magnitude, hex ? 16 : 10);
  if (ec == std::errc::result_out_of_range) return false;
  if (ec != std::errc() || end != word.data() + word.size()) return false;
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
