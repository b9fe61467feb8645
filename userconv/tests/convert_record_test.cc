// ConvertRecord and ConvertRecordPlain on the same built records: the byte
// map between the layouts, the byte8 rule, counted strings with damaged
// lengths, and what the new buffer keeps from one record to the next.
#include "convert_record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>

#include "test_records.h"

namespace vt {
namespace {

using test::PatternRecord;
using test::SetCountedString;

constexpr std::uint8_t kUnwritten = 0xEE;  // the new buffer's bytes before a conversion

// Both conversions run every case below.
struct Conversion {
  const char* name;
  void (*run)(const UserRecord121&, UserRecord125&);
  void operator()(const UserRecord121& o, UserRecord125& n) const { run(o, n); }
};
void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }
const auto kConversions =
    ::testing::Values(Conversion{"fast", ConvertRecord}, Conversion{"plain", ConvertRecordPlain});

struct StringField {
  std::size_t offset;
  int capacity;  // in the 1.25 layout
};
constexpr StringField kStrings[] = {{0, 30},   {31, 30},  {62, 30},  {93, 80},
                                    {174, 80}, {255, 80}, {336, 15}, {352, 12}};

class ConvertRecordTest : public ::testing::TestWithParam<Conversion> {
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
  Conversion convert = GetParam();
};

TEST_P(ConvertRecordTest, MapsEveryByteToItsPlaceInTheNewLayout) {
  FillStrings();
  old_record.byte8 = 200;
  convert(old_record, new_record);
  // Text1 to Text8 (with 10 characters) at the same offsets.
  for (int i = 0; i <= 362; ++i) EXPECT_EQ(New()[i], Old()[i]) << "byte " << i;
  // Long1 to Word23, 2 bytes further on.
  for (int i = 363; i <= 775; ++i) EXPECT_EQ(New()[i + 2], Old()[i]) << "old byte " << i;
  // Word24, Word25 and ByteList2, also 2 bytes further on.
  for (int i = 778; i <= 781; ++i) EXPECT_EQ(New()[i + 2], Old()[i]) << "old byte " << i;
  for (int i = 783; i <= 787; ++i) EXPECT_EQ(New()[i + 2], Old()[i]) << "old byte " << i;
  // Block2 and Block3 are never written; Block5 is cleared.
  EXPECT_EQ(New()[778], kUnwritten);
  EXPECT_EQ(New()[779], kUnwritten);
  EXPECT_EQ(New()[784], kUnwritten);
  for (int i = 790; i <= 796; ++i) EXPECT_EQ(New()[i], 0) << "byte " << i;
}

TEST_P(ConvertRecordTest, Text8OfTenCharactersLeavesTheTwoNewPlacesUnwritten) {
  SetCountedString(old_record, 352, "ABCDEFGHIJ");
  convert(old_record, new_record);
  EXPECT_EQ(new_record.text8[0], 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(new_record.text8 + 1), 10), "ABCDEFGHIJ");
  EXPECT_EQ(new_record.text8[11], kUnwritten);
  EXPECT_EQ(new_record.text8[12], kUnwritten);
}

TEST_P(ConvertRecordTest, UnreadFieldsOfTheOldRecordHaveNoEffect) {
  FillStrings();
  UserRecord121 other = old_record;
  for (int i : {776, 777, 782, 788, 789, 790, 791, 792, 793}) RecordBytes(other)[i] ^= 0xFF;
  UserRecord125 from_other;
  std::memset(&from_other, kUnwritten, sizeof from_other);
  convert(old_record, new_record);
  convert(other, from_other);
  EXPECT_EQ(std::memcmp(&new_record, &from_other, sizeof new_record), 0);
}

TEST_P(ConvertRecordTest, SameRecordTwiceGivesTheSameResult) {
  convert(old_record, new_record);
  const UserRecord125 first = new_record;
  convert(old_record, new_record);
  EXPECT_EQ(std::memcmp(&first, &new_record, sizeof first), 0);
}

TEST_P(ConvertRecordTest, ShorterStringsKeepWhatTheEarlierRecordLeftAfterThem) {
  FillStrings();
  convert(old_record, new_record);
  const UserRecord125 after_long = new_record;

  UserRecord121 short_record = PatternRecord(99);
  for (const StringField& s : kStrings) SetCountedString(short_record, s.offset, "ab");
  convert(short_record, new_record);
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
class Byte8Test : public ::testing::TestWithParam<std::tuple<Conversion, std::pair<int, int>>> {};

TEST_P(Byte8Test, BelowSixteenBecomesZero) {
  const auto& [convert, values] = GetParam();
  UserRecord121 old_record = PatternRecord(3);
  old_record.byte8 = static_cast<std::uint8_t>(values.first);
  UserRecord125 new_record{};
  convert(old_record, new_record);
  EXPECT_EQ(new_record.byte8, values.second);
  EXPECT_EQ(new_record.byte7, old_record.byte7);
  EXPECT_EQ(new_record.byte9, old_record.byte9);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Byte8Test,
    ::testing::Combine(kConversions, ::testing::Values(std::pair{0, 0}, std::pair{1, 0},
                                                       std::pair{7, 0}, std::pair{15, 0},
                                                       std::pair{16, 16}, std::pair{255, 255})));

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

class DamagedLengthTest : public ::testing::TestWithParam<std::tuple<Conversion, DamagedLength>> {};

TEST_P(DamagedLengthTest, TakesTheCapacityOfCharactersFromTheFollowingBytes) {
  const auto& [convert, c] = GetParam();
  UserRecord121 old_record = PatternRecord(11);
  RecordBytes(old_record)[c.offset] = static_cast<std::uint8_t>(c.stored);
  UserRecord125 new_record;
  std::memset(&new_record, kUnwritten, sizeof new_record);
  convert(old_record, new_record);
  const std::uint8_t* got = RecordBytes(new_record) + c.offset;
  EXPECT_EQ(got[0], c.expected);
  EXPECT_EQ(std::memcmp(got + 1, RecordBytes(old_record) + c.offset + 1, c.expected), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, DamagedLengthTest,
    ::testing::Combine(kConversions,
                       ::testing::Values(DamagedLength{"Text1", 0, 200, 30},
                                         DamagedLength{"Text4", 93, 81, 80},
                                         DamagedLength{"Text7", 336, 255, 15},
                                         DamagedLength{"Text8", 352, 11, 11},  // one byte of Long1
                                         DamagedLength{"Text8", 352, 12, 12},  // two bytes of Long1
                                         DamagedLength{"Text8", 352, 255, 12})),
    [](const ::testing::TestParamInfo<DamagedLengthTest::ParamType>& param_info) {
      const DamagedLength& c = std::get<1>(param_info.param);
      return std::string(std::get<0>(param_info.param).name) + "_" + c.field + "_" +
             std::to_string(c.stored);
    });

TEST_P(ConvertRecordTest, DamagedText8OfElevenLeavesTheLastPlaceUnwrittenAndLong1Moves) {
  old_record = PatternRecord(5);
  SetCountedString(old_record, 352, "0123456789");
  old_record.text8[0] = 11;
  old_record.long1[0] = 'X';
  convert(old_record, new_record);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(new_record.text8 + 1), 11), "0123456789X");
  EXPECT_EQ(new_record.text8[12], kUnwritten);
  EXPECT_EQ(std::memcmp(new_record.long1, old_record.long1, 4), 0);
}

// Every length of every string, in a run of records through one buffer:
// both conversions give the same bytes, the held ones included.
TEST(ConvertRecordSameBytesTest, BothConversionsAgreeRecordAfterRecord) {
  UserRecord125 fast;
  UserRecord125 plain;
  std::memset(&fast, kUnwritten, sizeof fast);
  std::memset(&plain, kUnwritten, sizeof plain);
  constexpr std::size_t kStringOffsets[] = {0, 31, 62, 93, 174, 255, 336, 352};
  for (int length = 0; length <= 255; ++length) {
    UserRecord121 old_record = PatternRecord(static_cast<std::uint32_t>(length));
    for (std::size_t k = 0; k < std::size(kStringOffsets); ++k) {
      // Each string gets another length, so long and short ones alternate.
      RecordBytes(old_record)[kStringOffsets[k]] =
          static_cast<std::uint8_t>((length * (k + 3)) % 256);
    }
    ConvertRecord(old_record, fast);
    ConvertRecordPlain(old_record, plain);
    ASSERT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0) << "record " << length;
  }
}

INSTANTIATE_TEST_SUITE_P(Conversions, ConvertRecordTest, kConversions);

}  // namespace
}  // namespace vt
