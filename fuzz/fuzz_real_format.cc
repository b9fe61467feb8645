// FormatReal against glibc's exact expansion of the same value: %.1100f
// writes every double exactly (the smallest has 1074 places), and the
// reference cuts that after the places asked for and rounds the magnitude
// half up on the first digit dropped, as the program rounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "real_format.h"

namespace {

std::string Reference(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  static char exact[1500];
  const int n = std::snprintf(exact, sizeof exact, "%.1100f", std::fabs(value));
  const std::string all(exact, static_cast<std::size_t>(n));
  const std::size_t point = all.find('.');
  // The integer of the kept digits, point left out, plus one when rounding up.
  std::string kept =
      all.substr(0, point) + all.substr(point + 1, static_cast<std::size_t>(decimals));
  if (all[point + 1 + static_cast<std::size_t>(decimals)] >= '5') {
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[i - 1];
    }
  }
  std::string out = value < 0 ? "-" : "";
  const std::size_t whole = kept.size() - static_cast<std::size_t>(decimals);
  out += kept.substr(0, whole);
  if (decimals > 0) out += "." + kept.substr(whole);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  const int decimals = data[8] % 65;
  const std::string got = vt::FormatReal(value, decimals);
  const std::string want = Reference(value, decimals);
  if (got != want) {
    std::fprintf(stderr,
                 "fuzz_real_format: %a with %d places: FormatReal \"%s\", reference \"%s\"\n",
                 value, decimals, got.c_str(), want.c_str());
    std::abort();
  }
  return 0;
}
