/*
 * Checks a text record kept as one length byte followed by N character bytes, and the helpers that
 * join and cut plain strings. The record tests first fill the characters with a known byte, so
 * what Assign wrote can be told from what it left alone.
 */
#include "counted_string.h"

#include <string>

#include <gtest/gtest.h>

namespace vt {
namespace {

// One length byte and N characters, with no padding; 255 is the most one byte can count.
static_assert(sizeof(CountedString<1>) == 2);
static_assert(sizeof(CountedString<30>) == 31);
static_assert(sizeof(CountedString<255>) == 256);

template <int N>
CountedString<N> Filled(char fill) {
  CountedString<N> s;
  s.length = 0;
  for (auto& c : s.chars) c = static_cast<std::uint8_t>(fill);
  return s;
}

TEST(CountedStringTest, AssignKeepsFirstCapacityCharacters) {
  auto s = Filled<5>('#');
  Assign(s, "ABCDEFGH");
  EXPECT_EQ(s.length, 5);
  EXPECT_EQ(Text(s), "ABCDE");
}

TEST(CountedStringTest, AssignLeavesBytesAfterTheTextAlone) {
  auto s = Filled<8>('#');
  Assign(s, "ABCDEF");
  Assign(s, "xy");
  EXPECT_EQ(Text(s), "xy");
  // The old text's tail stays in the record as it was.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.chars), 8), "xyCDEF##");
  Assign(s, "");
  EXPECT_EQ(s.length, 0);
  EXPECT_EQ(s.chars[0], 'x');
}

TEST(CountedStringTest, KeepsCodePage437BytesAndZeros) {
  auto s = Filled<4>('#');
  // The size 3 is given because the literal holds a zero byte, where a plain conversion would
  // stop.
  Assign(s, std::string("\xb3\0\xff", 3));
  EXPECT_EQ(Text(s), std::string("\xb3\0\xff", 3));
}

TEST(CountedStringTest, DamagedLengthIsReadAsCapacity) {
  auto s = Filled<3>('z');
  // A length of 200 in a 3-character record must not make Text read past the array.
  s.length = 200;
  EXPECT_EQ(Text(s), "zzz");
}

TEST(CountedStringTest, JoinKeepsAtMost255Characters) {
  const std::string a(200, 'a');
  const std::string b(100, 'b');
  const std::string joined = Join(a, b);
  EXPECT_EQ(joined.size(), 255u);
  // 200 of a plus the first 55 of b make 255.
  EXPECT_EQ(joined, a + std::string(55, 'b'));
  EXPECT_EQ(Join(std::string(300, 'a'), "b"), std::string(255, 'a'));
  EXPECT_EQ(Join("ab", "cd"), "abcd");
}

TEST(CountedStringTest, CutTakesAtMostN) {
  EXPECT_EQ(Cut("abcdef", 3), "abc");
  EXPECT_EQ(Cut("ab", 3), "ab");
  EXPECT_EQ(Cut("ab", -1), "");
}

}  // namespace
}  // namespace vt
