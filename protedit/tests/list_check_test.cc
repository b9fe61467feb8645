// What --check finds in a list file's bytes: each kind of damage alone, and
// a sound list giving nothing.
#include "list_check.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "protedit_session.h"

namespace vt {
namespace {

using test::Entry;
using test::RecordsBytes;
using testing::ElementsAre;

// Three sound entries whose programs are all in the folder.
std::vector<Entry> SoundEntries() {
  // Entries 1 and 3 share one program in different case and entry 2's letter is K, so the cases
  // below can change single bytes and know what they collide with.
  return {{"Z", "DSZ External Zmodem", "DSZ.COM", " port %1 speed %2 sz %3"},
          {"K", "Kermit", "KERMIT.EXE", " -l %1 -b %2 -s %3"},
          {"y", "Ymodem", "dsz.com", " port %1 sb %3"}};
}
// Bytes in one record, each text led by its length byte: letter length at 0 and its character at
// 1, description length at 2 and text from 3, program length at 33 and text from 34, command
// length at 46 and text from 47. Entry n starts at (n - 1) * kRecord.
constexpr std::size_t kRecord = 107;
// The case of these names differs from that in the entries on purpose, so a case-sensitive lookup
// would report missing programs.
const std::vector<std::string> kFolder = {"dsz.com", "Kermit.exe", "PROT_S.DAT"};

TEST(ListCheck, SoundListsGiveNothing) {
  EXPECT_THAT(CheckListBytes("", kFolder), ElementsAre());
  // Programs match the folder's names whatever their case.
  EXPECT_THAT(CheckListBytes(RecordsBytes(SoundEntries()), kFolder), ElementsAre());
}

// ElementsAre with one string demands exactly that finding, so each damage must break one rule
// without setting off another.
TEST(ListCheck, EachFindingAlone) {
  struct Case {
    const char* name;
    void (*damage)(std::string& bytes);
    const char* finding;
  };
  // The offsets follow the record layout: kRecord + 2 + 3 is character 3 of entry 2's description,
  // since its length byte sits at 2. Lower-case k in entry 3 clashes with entry 2's K because
  // letters are compared without regard to case.
  const Case cases[] = {
      {"letter length", [](std::string& b) { b[kRecord + 0] = 2; },
       "entry 2: letter length byte 2 is over its capacity 1"},
      {"description length", [](std::string& b) { b[2] = 31; },
       "entry 1: description length byte 31 is over its capacity 30"},
      {"incomplete record", [](std::string& b) { b.append(50, 'x'); },
       "ends in an incomplete record of 50 bytes"},
      {"empty letter", [](std::string& b) { b[2 * kRecord] = 0; }, "entry 3: the letter is empty"},
      {"letter twice", [](std::string& b) { b[2 * kRecord + 1] = 'k'; },
       "entry 3: letter k is the letter of entry 2 too"},
      {"no space before the command", [](std::string& b) { b[kRecord + 47] = '-'; },
       "entry 2: the command line does not begin with a space"},
      {"empty command", [](std::string& b) { b[46] = 0; },
       "entry 1: the command line does not begin with a space"},
      {"control byte", [](std::string& b) { b[kRecord + 2 + 3] = 27; },
       "entry 2: description holds control byte 27 at character 3"},
      {"delete byte", [](std::string& b) { b[46 + 5] = 127; },
       "entry 1: command line holds control byte 127 at character 5"},
      {"program missing", [](std::string& b) { b[kRecord + 34] = 'C'; },
       "entry 2: program \"CERMIT.EXE\" names no file in this folder"},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, so damage does not pile up.
    std::string bytes = RecordsBytes(SoundEntries());
    c.damage(bytes);
    EXPECT_THAT(CheckListBytes(bytes, kFolder), ElementsAre(c.finding)) << c.name;
  }
}

// What the board needs of an entry to start its command: each finding on
// the second of three sound entries.
TEST(ListCheck, EachCommandFindingAlone) {
  struct Case {
    Entry entry;
    const char* finding;
  };
  // Expands to exactly 126 characters: a space and a 79-character file name make 80, a space and a
  // 6-character speed 7, a space and a 1-character port 2, and 37 x fill the rest. One more x
  // gives the 127 reported below.
  const std::string longest_line = " %3 %2 %1" + std::string(126 - 80 - 7 - 2, 'x');
  // A batch file's count includes the COMMAND.COM prefix: " %3 %3" gives 2 * 80 = 160, and "/C
  // GO.bat " adds 10, making 170.
  const Case cases[] = {
      {{"K", "Kermit", "KERMIT.EXE", " -l %1 -b %2 -s %4"},
       "entry 2: command line holds %4, which is none of %1 (port), %2 (speed) and %3 (file)"},
      {{"K", "Kermit", "KERMIT.EXE", " %H%% %3 %"},
       "entry 2: command line holds %H, %% and % at its end, which are none of %1 (port), %2 "
       "(speed) and %3 (file)"},
      {{"K", "Kermit", "KERMIT.EXE", longest_line + "x"},
       "entry 2: command line is 127 characters with a file name of 79 characters; DOS passes at "
       "most 126"},
      {{"K", "Kermit", "GO.bat", " %3 %3"},
       "entry 2: command line is 170 characters with a file name of 79 characters, \"/C GO.bat \" "
       "for COMMAND.COM; DOS passes at most 126"},
      {{"K", "Kermit", "Kermit", " -l %1"},
       "entry 2: program name \"Kermit\" has no extension; DOS starts only .COM, .EXE and .BAT "
       "programs"},
      {{"!", "Kermit", "KERMIT.EXE", " -l %1"},
       "entry 2: letter is \"!\", the text an empty answer at Change stores"},
      {{"K", "Undefined", "KERMIT.EXE", " -l %1"},
       "entry 2: description is \"Undefined\", the text an empty answer at Change stores"},
      {{"K", "Kermit", "KERMIT.EXE", " Undefined"},
       "entry 2: command line is \" Undefined\", the text an empty answer at Change stores"},
  };
  // Holds even the extensionless kermit, so that case yields only the extension finding and not a
  // missing file as well.
  const std::vector<std::string> folder = {"DSZ.COM", "KERMIT.EXE", "go.bat", "kermit"};
  for (const Case& c : cases) {
    std::vector<Entry> entries = SoundEntries();
    entries[1] = c.entry;
    EXPECT_THAT(CheckListBytes(RecordsBytes(entries), folder), ElementsAre(c.finding))
        << c.entry.command_line;
  }
  // At the limit, and texts that only hold the placeholders, are sound.
  std::vector<Entry> entries = SoundEntries();
  // "/C RUN.BAT " takes 11 characters and the expanded placeholders 89, so 26 x reach 126 exactly.
  entries[1] = {"K", "Undefined Kermit", "RUN.BAT", " %3 %2 %1" + std::string(126 - 11 - 89, 'x')};
  EXPECT_THAT(CheckListBytes(RecordsBytes(entries), {"DSZ.COM", "RUN.BAT"}), ElementsAre());
}

// A preview's own values can make a command too long that the longest
// values the board puts in do not.
TEST(ListCheck, ThePreviewsValuesAreCheckedToo) {
  const std::string bytes = RecordsBytes({{"Z", "DSZ", "DSZ.COM", " sz %3"}});
  // " sz " is 4 characters, so a 122-character file name gives 126, and the 123 below gives 127.
  // The board's 79-character name would give only 83.
  const CommandValues fits{"1", "38400", std::string(122, 'F')};
  EXPECT_THAT(ListFindings(bytes, {"DSZ.COM"}, Charset::kUtf8, &fits), ElementsAre());
  const CommandValues too_long{"1", "38400", std::string(123, 'F')};
  const std::vector<ListFinding> findings =
      ListFindings(bytes, {"DSZ.COM"}, Charset::kUtf8, &too_long);
  // Stops the test here unless there is one finding, as findings[0] is read next.
  ASSERT_EQ(findings.size(), 1U);
  EXPECT_EQ(findings[0].entry, 1);
  EXPECT_EQ(findings[0].what,
            "command line is 127 characters with this run's values; DOS passes at most 126");
  // --check has no values of its own.
  EXPECT_THAT(CheckListBytes(bytes, {"DSZ.COM"}), ElementsAre());
}

TEST(ListCheck, MoreThan120Entries) {
  // Letters 128 to 248: distinct, no control byte, nothing else wrong.
  std::vector<Entry> entries;
  entries.reserve(121);
  // The last letter is 128 + 120 = 248, which still fits in one byte.
  for (int k = 0; k < 121; ++k)
    entries.push_back({std::string(1, static_cast<char>(128 + k)), "x", "DSZ.COM", " a"});
  EXPECT_THAT(CheckListBytes(RecordsBytes(entries), kFolder),
              ElementsAre("holds 121 entries, more than 120"));
}

}  // namespace
}  // namespace vt
