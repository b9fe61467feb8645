// The layout told from USERS's length, the options, and what --check finds
// in built records, without files.
#include "record_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "test_records.h"
#include "users_layout.h"

namespace vt {
namespace {

using test::WellFormedRecord;

struct LengthCase {
  long long length;
  bool force;
  UsersLayout layout;
  long long records;
  long long trailing;
};

TEST(ShapeOfUsersTest, TellsTheLayoutFromTheLength) {
  constexpr long long kOld = kUserRecord121Size;
  constexpr long long kNew = kUserRecord125Size;
  constexpr UsersLayout k121 = UsersLayout::kRelease121;
  constexpr UsersLayout k125 = UsersLayout::kRelease125;
  // 794 and 797 share no factor, so the first length above 0 that both divide is 794 * 797 =
  // 632818. Below it, a multiple of 797 cannot also be whole 1.21 records. Where both sizes do
  // divide the length, release 1.21 must win, force or not.
  const LengthCase cases[] = {
      {0, false, k121, 0, 0},      // a multiple of both
      {793, false, k121, 0, 793},  // less than one record
      {kOld, false, k121, 1, 0},
      {kNew, false, k125, 1, 0},
      {5 * kNew, false, k125, 5, 0},
      {5 * kNew, true, k121, 5, 15},  // --force: as any other file
      {2 * kNew, false, k125, 2, 0},  // 2 * 794 + 6
      {3 * kOld + 100, false, k121, 3, 100},
      {kOld * kNew, false, k121, kNew, 0},  // a multiple of both
      {2 * kOld * kNew, false, k121, 2 * kNew, 0},
      {kNew * kNew, false, k125, kNew, 0},  // 801 * 794 + 3
      {kNew + 1, false, k121, 1, 4},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.force ? " forced" : ""));
    const UsersShape shape = ShapeOfUsers(c.length, c.force);
    EXPECT_EQ(shape.layout, c.layout);
    EXPECT_EQ(shape.records, c.records);
    EXPECT_EQ(shape.trailing_bytes, c.trailing);
  }
}

TEST(ShapeLinesTest, NamesTheLayoutAndAPartialRecord) {
  EXPECT_EQ(ShapeLines({UsersLayout::kRelease121, 3, 0}),
            "USERS: 3 records of 794 bytes (release 1.21)\n");
  EXPECT_EQ(ShapeLines({UsersLayout::kRelease121, 1, 100}),
            "USERS: 1 record of 794 bytes (release 1.21)\n"
            "USERS ends with 100 bytes that are not a whole record\n");
  EXPECT_EQ(ShapeLines({UsersLayout::kRelease125, 5, 0}),
            "USERS: 5 records of 797 bytes (release 1.25): converted already\n");
}

// Every string of its longest well-formed length: nothing found.
std::vector<UserRecord121> CleanRecords(int count) {
  // The index is the seed, so the records differ from one another yet are the same on each run.
  // WellFormedRecord brings each length down to 0..capacity. count must not be negative: the cast
  // would turn it into a huge reservation.
  std::vector<UserRecord121> records;
  records.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) records.push_back(WellFormedRecord(static_cast<unsigned>(k)));
  return records;
}

TEST(CheckRecordsTest, WellFormedRecordsGiveNoLine) {
  const std::vector<UserRecord121> records = CleanRecords(30);
  RecordCheck check;
  CheckRecords(check, records.data(), 30);
  EXPECT_EQ(check.lines, "");
  EXPECT_EQ(ClosingLines(check), "");
  // The same clean check serves all three calls, so only the shape can change the answer: one
  // trailing byte, or the 1.25 layout, is a finding by itself.
  EXPECT_FALSE(FoundAnything({UsersLayout::kRelease121, 30, 0}, check));
  EXPECT_TRUE(FoundAnything({UsersLayout::kRelease121, 30, 1}, check));
  EXPECT_TRUE(FoundAnything({UsersLayout::kRelease125, 30, 0}, check));
}

// One length one above each field's capacity (Text8 holds 10 in the 1.21
// layout), in records numbered from 1, across two batches.
TEST(CheckRecordsTest, NamesEachOverlongStringWithItsRecordFromOne) {
  std::vector<UserRecord121> records = CleanRecords(6);
  // 81, 16 and 11 are the lowest lengths their fields refuse. 200 and 255 have the top bit set, so
  // a length read as signed would turn negative and slip through.
  records[1].text5[0] = 81;
  records[1].text6[0] = 255;
  records[2].text1[0] = 200;
  records[4].text7[0] = 16;
  records[4].text8[0] = 11;
  records[5].text4[0] = 81;
  RecordCheck check;
  CheckRecords(check, records.data(), 3);
  // The second call gets a pointer to its own first record, so the numbering has to carry on in
  // check: records[4] is at index 1 of this batch and is reported as record 5.
  CheckRecords(check, records.data() + 3, 3);
  EXPECT_EQ(check.lines,
            "record 2: Text5 claims 81 characters, its field holds 80\n"
            "record 2: Text6 claims 255 characters, its field holds 80\n"
            "record 3: Text1 claims 200 characters, its field holds 30\n"
            "record 5: Text7 claims 16 characters, its field holds 15\n"
            "record 5: Text8 claims 11 characters, its field holds 10\n"
            "record 6: Text4 claims 81 characters, its field holds 80\n");
  // Records are counted, not lines: records 2 and 5 give two lines each, so six lines come from
  // four records.
  EXPECT_EQ(check.faulty_records, 4);
  EXPECT_TRUE(FoundAnything({UsersLayout::kRelease121, 6, 0}, check));
}

TEST(CheckRecordsTest, NamesTheFirstTwentyRecordsThenCountsTheRest) {
  // 20 just reaches the limit of named records, 21 goes one over and needs the singular, and 25
  // needs the plural.
  for (const int faulty : {20, 21, 25}) {
    SCOPED_TRACE(faulty);
    std::vector<UserRecord121> records = CleanRecords(faulty + 1);
    for (int k = 1; k <= faulty; ++k) records[static_cast<std::size_t>(k)].text2[0] = 31;
    RecordCheck check;
    CheckRecords(check, records.data(), faulty + 1);
    std::string named;
    // records[0] stays clean, so the twenty named records run from 2 to 21; with 21 faulty ones,
    // record 22 is counted but not named.
    for (int k = 2; k <= 21 && k <= faulty + 1; ++k)
      named += "record " + std::to_string(k) + ": Text2 claims 31 characters, its field holds 30\n";
    EXPECT_EQ(check.lines, named);
    const std::string rest[] = {"", "and 1 more record\n", "and 5 more records\n"};
    EXPECT_EQ(ClosingLines(check), faulty == 20 ? rest[0] : faulty == 21 ? rest[1] : rest[2]);
  }
}

struct OptionsCase {
  std::vector<std::string> args;
  UserconvAction action;
  bool force;
};

TEST(UserconvOptionsTest, ReadsTheActionAndForce) {
  // The order of the words matters: --version ahead of --bogus wins, while --bogus ahead of --help
  // is a usage error. --help still takes over from an earlier --check.
  const OptionsCase cases[] = {
      {{}, UserconvAction::kConvert, false},
      {{"--force"}, UserconvAction::kConvert, true},
      {{"--check"}, UserconvAction::kCheck, false},
      {{"--force", "--check"}, UserconvAction::kCheck, true},
      {{"--check", "--help"}, UserconvAction::kHelp, false},
      {{"--version", "--bogus"}, UserconvAction::kVersion, false},
      {{"--bogus", "--help"}, UserconvAction::kUsageError, false},
      {{"--check", "USERS"}, UserconvAction::kUsageError, false},
      {{"--check=yes"}, UserconvAction::kUsageError, false},
  };
  for (const OptionsCase& c : cases) {
    std::vector<std::string> words = {"userconv"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::string traced;
    for (const std::string& w : words) traced += w + " ";
    SCOPED_TRACE(traced);
    // These pointers lead into the strings of words, so words must not grow or change before the
    // call. The closing null is not counted in the argc passed.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const UserconvOptions options =
        ReadUserconvOptions(static_cast<int>(words.size()), argv.data());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(options.action, c.action);
    // For help, version and usage errors force is not compared, so the false in those rows says
    // nothing about it.
    if (c.action == UserconvAction::kConvert || c.action == UserconvAction::kCheck) {
      EXPECT_EQ(options.force, c.force);
    }
  }
}

}  // namespace
}  // namespace vt
