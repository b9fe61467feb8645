// ConvertRecord on built records: every field of the layouts at its place,
// the byte map between them, the byte8 rule, counted strings with damaged
// lengths, and what the new buffer keeps from one record to the next.
#include "convert_record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>

#include "test_records.h"

namespace vt {
namespace {

using test::PatternRecord;
using test::SetCountedString;

constexpr std::uint8_t kUnwritten = 0xEE;  // the new buffer's bytes before a conversion

struct StringField {
  std::size_t offset;
  int capacity;  // in the 1.25 layout
};
constexpr StringField kStrings[] = {{0, 30},   {31, 30},  {62, 30},  {93, 80},
                                    {174, 80}, {255, 80}, {336, 15}, {352, 12}};

class ConvertRecordTest : public ::testing::Test {
 protected:
  ConvertRecordTest() : old_record(PatternRecord(7)) {
    std::memset(&new_record, kUnwritten, sizeof new_record);
  }
  // Gives every string its longest well-formed length.
  void FillStrings() {
    for (const StringField& s : kStrings) {
      const int old_capacity = s.offset == 352 ? 10 : s.capacity;
      RecordBytes(old_record)[s.offset] = static_cast<std::uint8_t>(old_capacity);
    }
  }
  const std::uint8_t* Old() const { return RecordBytes(old_record); }
  const std::uint8_t* New() const { return RecordBytes(new_record); }

  UserRecord121 old_record;
  UserRecord125 new_record;
};

// The record layouts field by field, as the board's documents give them:
// the place of each field in both releases and its width in 1.21 (-1: not
// in that layout). Written out here, not taken from the structs, so a
// field moved to a wrong place in either shows.
struct LayoutField {
  const char* name;
  int old_offset;
  int new_offset;
  int old_width;
};
constexpr LayoutField kLayout[] = {
    {"Text1", 0, 0, 31},        {"Text2", 31, 31, 31},      {"Text3", 62, 62, 31},
    {"Text4", 93, 93, 81},      {"Text5", 174, 174, 81},    {"Text6", 255, 255, 81},
    {"Text7", 336, 336, 16},    {"Text8", 352, 352, 11},    {"Long1", 363, 365, 4},
    {"Word1", 367, 369, 2},     {"Word2", 369, 371, 2},     {"Word3", 371, 373, 2},
    {"Word4", 373, 375, 2},     {"Word5", 375, 377, 2},     {"Word6", 377, 379, 2},
    {"Word7", 379, 381, 2},     {"Real1", 381, 383, 6},     {"Block1", 387, 389, 10},
    {"Word8", 397, 399, 2},     {"Word9", 399, 401, 2},     {"Word10", 401, 403, 2},
    {"Word11", 403, 405, 2},    {"Word12", 405, 407, 2},    {"WordList1", 407, 409, 10},
    {"Byte1", 417, 419, 1},     {"Byte2", 418, 420, 1},     {"Byte3", 419, 421, 1},
    {"Byte4", 420, 422, 1},     {"Byte5", 421, 423, 1},     {"Byte6", 422, 424, 1},
    {"Byte7", 423, 425, 1},     {"Byte8", 424, 426, 1},     {"Byte9", 425, 427, 1},
    {"Word13", 426, 428, 2},    {"Word14", 428, 430, 2},    {"Word15", 430, 432, 2},
    {"Word16", 432, 434, 2},    {"Word17", 434, 436, 2},    {"Long2", 436, 438, 4},
    {"Long3", 440, 442, 4},     {"Word18", 444, 446, 2},    {"Word19", 446, 448, 2},
    {"Word20", 448, 450, 2},    {"Byte10", 450, 452, 1},    {"Byte11", 451, 453, 1},
    {"Byte12", 452, 454, 1},    {"Byte13", 453, 455, 1},    {"Byte14", 454, 456, 1},
    {"Set1", 455, 457, 3},      {"Set2", 458, 460, 32},     {"Set3", 490, 492, 32},
    {"Set4", 522, 524, 32},     {"Word21", 554, 556, 2},    {"WordTable1", 556, 558, 210},
    {"ByteList1", 766, 768, 6}, {"Word22", 772, 774, 2},    {"Word23", 774, 776, 2},
    {"Block2", 776, 778, 2},    {"Word24", 778, 780, 2},    {"Word25", 780, 782, 2},
    {"Block3", 782, 784, 1},    {"ByteList2", 783, 785, 5}, {"Block4", 788, -1, 6},
    {"Block5", -1, 790, -1},
};

TEST_F(ConvertRecordTest, EveryFieldArrivesAtItsPlaceInTheNewLayout) {
  FillStrings();
  old_record.byte8 = 200;
  ConvertRecord(old_record, new_record);
  for (const LayoutField& f : kLayout) {
    SCOPED_TRACE(f.name);
    const std::string name = f.name;
    if (name == "Block2" || name == "Block3") {
      for (int i = 0; i < f.old_width; ++i) EXPECT_EQ(New()[f.new_offset + i], kUnwritten);
    } else if (name == "Block5") {
      for (int i = f.new_offset; i < kUserRecord125Size; ++i) EXPECT_EQ(New()[i], 0) << i;
    } else if (name != "Block4") {
      // Text8 of 10 characters: its 11 bytes of 1.21, the two new places unwritten.
      for (int i = 0; i < f.old_width; ++i)
        EXPECT_EQ(New()[f.new_offset + i], Old()[f.old_offset + i]) << "byte " << i;
    }
  }
  // The table leaves no gap in either layout.
  int old_end = 0;
  int new_end = 0;
  for (const LayoutField& f : kLayout) {
    if (f.old_offset >= 0) {
      EXPECT_EQ(f.old_offset, old_end) << f.name;
      old_end = f.old_offset + f.old_width;
    }
    if (f.new_offset >= 0) {
      EXPECT_EQ(f.new_offset, new_end) << f.name;
      const int new_width = std::string(f.name) == "Text8" ? 13 : f.old_width;
      new_end = f.new_offset + (f.old_width < 0 ? 7 : new_width);
    }
  }
  EXPECT_EQ(old_end, kUserRecord121Size);
  EXPECT_EQ(new_end, kUserRecord125Size);
}

TEST_F(ConvertRecordTest, Text8OfTenCharactersLeavesTheTwoNewPlacesUnwritten) {
  SetCountedString(old_record, 352, "ABCDEFGHIJ");
  ConvertRecord(old_record, new_record);
  EXPECT_EQ(new_record.text8[0], 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(new_record.text8 + 1), 10), "ABCDEFGHIJ");
  EXPECT_EQ(new_record.text8[11], kUnwritten);
  EXPECT_EQ(new_record.text8[12], kUnwritten);
}

TEST_F(ConvertRecordTest, UnreadFieldsOfTheOldRecordHaveNoEffect) {
  FillStrings();
  UserRecord121 other = old_record;
  for (int i : {776, 777, 782, 788, 789, 790, 791, 792, 793}) RecordBytes(other)[i] ^= 0xFF;
  UserRecord125 from_other;
  std::memset(&from_other, kUnwritten, sizeof from_other);
  ConvertRecord(old_record, new_record);
  ConvertRecord(other, from_other);
  EXPECT_EQ(std::memcmp(&new_record, &from_other, sizeof new_record), 0);
}

TEST_F(ConvertRecordTest, SameRecordTwiceGivesTheSameResult) {
  ConvertRecord(old_record, new_record);
  const UserRecord125 first = new_record;
  ConvertRecord(old_record, new_record);
  EXPECT_EQ(std::memcmp(&first, &new_record, sizeof first), 0);
}

TEST_F(ConvertRecordTest, ShorterStringsKeepWhatTheEarlierRecordLeftAfterThem) {
  FillStrings();
  ConvertRecord(old_record, new_record);
  const UserRecord125 after_long = new_record;

  UserRecord121 short_record = PatternRecord(99);
  for (const StringField& s : kStrings) SetCountedString(short_record, s.offset, "ab");
  ConvertRecord(short_record, new_record);
  for (const StringField& s : kStrings) {
    EXPECT_EQ(New()[s.offset], 2) << "offset " << s.offset;
    EXPECT_EQ(New()[s.offset + 1], 'a');
    EXPECT_EQ(New()[s.offset + 2], 'b');
    // The rest of the field is what the longer record put there.
    for (int i = 3; i <= s.capacity; ++i) {
      EXPECT_EQ(New()[s.offset + i], RecordBytes(after_long)[s.offset + i])
          << "offset " << s.offset << " place " << i;
    }
  }
}

// Byte8: values 1 to 15 become 0, every other value stays.
class Byte8Test : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(Byte8Test, BelowSixteenBecomesZero) {
  const std::pair<int, int> values = GetParam();
  UserRecord121 old_record = PatternRecord(3);
  old_record.byte8 = static_cast<std::uint8_t>(values.first);
  UserRecord125 new_record{};
  ConvertRecord(old_record, new_record);
  EXPECT_EQ(new_record.byte8, values.second);
  EXPECT_EQ(new_record.byte7, old_record.byte7);
  EXPECT_EQ(new_record.byte9, old_record.byte9);
}

INSTANTIATE_TEST_SUITE_P(Values, Byte8Test,
                         ::testing::Values(std::pair{0, 0}, std::pair{1, 0}, std::pair{7, 0},
                                           std::pair{15, 0}, std::pair{16, 16},
                                           std::pair{255, 255}));

// A stored length above the capacity is taken as the capacity, and that
// many bytes following the length byte are copied; for Text8 they run into
// the first bytes of Long1.
struct DamagedLength {
  const char* field;
  std::size_t offset;
  int stored;
  int expected;
};

void PrintTo(const DamagedLength& c, std::ostream* os) {
  *os << c.field << " of length " << c.stored;
}

class DamagedLengthTest : public ::testing::TestWithParam<DamagedLength> {};

TEST_P(DamagedLengthTest, TakesTheCapacityOfCharactersFromTheFollowingBytes) {
  const DamagedLength& c = GetParam();
  UserRecord121 old_record = PatternRecord(11);
  RecordBytes(old_record)[c.offset] = static_cast<std::uint8_t>(c.stored);
  UserRecord125 new_record;
  std::memset(&new_record, kUnwritten, sizeof new_record);
  ConvertRecord(old_record, new_record);
  const std::uint8_t* got = RecordBytes(new_record) + c.offset;
  EXPECT_EQ(got[0], c.expected);
  EXPECT_EQ(std::memcmp(got + 1, RecordBytes(old_record) + c.offset + 1, c.expected), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, DamagedLengthTest,
    ::testing::Values(DamagedLength{"Text1", 0, 200, 30}, DamagedLength{"Text2", 31, 255, 30},
                      DamagedLength{"Text3", 62, 31, 30}, DamagedLength{"Text4", 93, 81, 80},
                      DamagedLength{"Text5", 174, 255, 80}, DamagedLength{"Text6", 255, 81, 80},
                      DamagedLength{"Text7", 336, 255, 15},
                      DamagedLength{"Text8", 352, 11, 11},  // one byte of Long1
                      DamagedLength{"Text8", 352, 12, 12},  // two bytes of Long1
                      DamagedLength{"Text8", 352, 255, 12}),
    [](const ::testing::TestParamInfo<DamagedLength>& param_info) {
      return std::string(param_info.param.field) + "_" + std::to_string(param_info.param.stored);
    });

TEST_F(ConvertRecordTest, DamagedText8OfElevenLeavesTheLastPlaceUnwrittenAndLong1Moves) {
  old_record = PatternRecord(5);
  SetCountedString(old_record, 352, "0123456789");
  old_record.text8[0] = 11;
  old_record.long1[0] = 'X';
  ConvertRecord(old_record, new_record);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(new_record.text8 + 1), 11), "0123456789X");
  EXPECT_EQ(new_record.text8[12], kUnwritten);
  EXPECT_EQ(std::memcmp(new_record.long1, old_record.long1, 4), 0);
}

}  // namespace
}  // namespace vt
