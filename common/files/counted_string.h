// CountedString<N>: a length byte followed by N character bytes (code page
// 437), exactly N + 1 bytes, as stored in the board's records. The bytes
// after the length-th character carry no meaning and are left as they are.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vt {

inline constexpr int kMaxTextLength = 255;

template <int N>
struct CountedString {
  static_assert(N >= 1 && N <= 255, "capacity is 1 to 255");
  static constexpr int kCapacity = N;
  std::uint8_t length;
  std::uint8_t chars[N];
};

// The text. A stored length above the capacity is taken as the capacity, so
// a damaged length byte never reads past the field.
template <int N>
std::string_view Text(const CountedString<N>& s) {
  const int len = std::min<int>(s.length, N);
  return {reinterpret_cast<const char*>(s.chars), static_cast<std::size_t>(len)};
}

// Assigns text, keeping its first N characters. Only the bytes of the new
// text are written; the bytes after it keep what they held.
template <int N>
void Assign(CountedString<N>& s, std::string_view text) {
  const std::size_t len = std::min<std::size_t>(text.size(), N);
  if (len > 0) std::memcpy(s.chars, text.data(), len);
  s.length = static_cast<std::uint8_t>(len);
}

// Joins two texts, keeping at most 255 characters.
inline std::string Join(std::string_view a, std::string_view b) {
  std::string out(a.substr(0, kMaxTextLength));
  out.append(b.substr(0, kMaxTextLength - out.size()));
  return out;
}

// Cuts a text to at most n characters (n below 0 counts as 0).
inline std::string_view Cut(std::string_view text, int n) {
  return text.substr(0, static_cast<std::size_t>(std::max(n, 0)));
}

}  // namespace vt
