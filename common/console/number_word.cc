// Number words: [+|-] digits, or [+|-] $ hex digits, in the 16-bit range.
#include "number_word.h"

namespace vt {
namespace {

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') {
    v = c - '0';
  } else if (base == 16 && c >= 'a' && c <= 'f') {
    v = c - 'a' + 10;
  } else if (base == 16 && c >= 'A' && c <= 'F') {
    v = c - 'A' + 10;
  }
  return v;
}

}  // namespace

bool ParseNumberWord(std::string_view word, std::int16_t& value) {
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
  // The magnitude stops growing past the range, so no length overflows it.
  long magnitude = 0;
  for (; i < word.size(); ++i) {
    const int d = DigitValue(word[i], base);
    if (d < 0) return false;
    magnitude = magnitude * base + d;
    if (magnitude > 32768) magnitude = 32769;
  }
  const long v = negative ? -magnitude : magnitude;
  if (v < -32768 || v > 32767) return false;
  value = static_cast<std::int16_t>(v);
  return true;
}

}  // namespace vt
