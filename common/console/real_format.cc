// Rounding is done on the exact decimal expansion of the double, not by
// printf: printf rounds a tie such as 0.5 or 2.5 to even, and rounding a
// shorter expansion first could turn 0.4999... into a tie.
#include "real_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vt {
namespace {

// The exponent e of a finite positive double written as f * 2^e with f in
// [0.5, 1), as frexp gives it, read from the bits: frexp would make each
// program load the maths library at start for this one call.
int BinaryExponent(double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased != 0) return biased - 1022;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);  // below the normal range
  return static_cast<int>(std::bit_width(fraction)) - 1074;
}

}  // namespace

std::string FormatReal(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";  // mutate: equivalent: never 0, 1, -1
  if (decimals < 0) decimals = 0;
  if (decimals > 64) decimals = 64;
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);

  // A double m * 2^e (m odd) has exactly -e fraction digits in decimal when
  // e < 0; with that many places printf writes the value exactly.
  const int exponent = BinaryExponent(magnitude);
  int exact_places = 0;
  // A place more only adds a 0; places is at least 1 anyway; 1.0 is exact at
  // any count; a magnitude is never -1.
  if (magnitude != 0) exact_places = std::max(0, 53 - exponent);  // mutate: equivalent: as above
  if (exact_places > 1100) exact_places = 1100;
  const int places = std::max(exact_places, decimals + 1);
  char buffer[1500];
  const int n = std::snprintf(buffer, sizeof buffer, "%.*f", places, magnitude);
  std::string digits(buffer, static_cast<std::size_t>(n));

  // Cut after the wanted places; the first dropped digit decides.
  const std::size_t point = digits.find('.');
  const char first_dropped = digits[point + 1 + static_cast<std::size_t>(decimals)];
  digits.resize(point + 1 + static_cast<std::size_t>(decimals));
  if (decimals == 0) digits.resize(point);
  if (first_dropped >= '5') {
    std::size_t i = digits.size();
    for (;;) {
      if (i == 0) {
        digits.insert(digits.begin(), '1');
        break;
      }
      --i;
      if (digits[i] == '.') continue;
      if (digits[i] == '9') {
        digits[i] = '0';
        continue;
      }
      ++digits[i];
      break;
    }
  }
  if (negative) digits.insert(digits.begin(), '-');
  return digits;
}

}  // namespace vt
