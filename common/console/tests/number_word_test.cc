/*
 * Checks which words ParseNumberWord takes as a signed 16-bit number, in decimal or in hex after
 * "$", and that a rejected word leaves the result alone.
 */
#include "number_word.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(ParseNumberWord, AcceptsSignedDecimalAndHex) {
  struct Case {
    const char* word;
    int value;
  };
  // The sign comes before the "$" and counts in the range check: "-$8000" is -32768, while plain
  // "$8000" is one above the maximum.
  for (const Case& c :
       {Case{"12", 12}, Case{"0", 0}, Case{"-5", -5}, Case{"+7", 7}, Case{"$1E", 30},
        Case{"$1e", 30}, Case{"$ff", 255}, Case{"$A", 10}, Case{"$a", 10}, Case{"$F", 15},
        Case{"-$10", -16}, Case{"+$7FFF", 32767}, Case{"-$8000", -32768}, Case{"32767", 32767},
        Case{"-32768", -32768}, Case{"007", 7}, Case{"000000000000000000000000000042", 42}}) {
    std::int16_t v = 99;
    EXPECT_TRUE(ParseNumberWord(c.word, v)) << c.word;
    EXPECT_EQ(v, c.value) << c.word;
  }
}

TEST(ParseNumberWord, RejectsEverythingElse) {
  for (const char* word :
       {"", "-", "+", "$", "-$", "$-1", "5s", "1.5", "32768", "-32769", "$8000", "$FFFF",
        "99999999999999999999", "1 2", " 1", "+-1", "--1", "$G", "x12", "1e3",
        // 2^32 + 1 and 2^64 + 1: a magnitude that wrapped round would read 1.
        "4294967297", "$100000001", "18446744073709551617", "$10000000000000001",
        "-18446744073709551617", "-$10000000000000001"}) {
    // 99 is the value of no word here, so finding it afterwards shows that a failure writes
    // nothing.
    std::int16_t v = 99;
    EXPECT_FALSE(ParseNumberWord(word, v)) << '"' << word << '"';
    EXPECT_EQ(v, 99) << word;
  }
}

}  // namespace
}  // namespace vt
