// The Delete command: the confirmation key and closing the gap.
#include <string>

#include <gtest/gtest.h>

#include "protedit_session.h"

namespace vt::test {
namespace {

// Each test runs the whole editor on a temporary PROT_S.DAT with a scripted string of keys, then
// checks both the captured screen and the records left on disk. One parameterised suite varies the
// key that answers the delete prompt, the other varies which entry of the list goes. Their scripts
// press S before Q, because the file shows a deletion only once it is saved. The last test sends a
// cursor key, which arrives as two codes, and judges by the screen alone.
struct KeyCase {
  const char* name;
  const char* key;
  bool deletes;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// KeyCase; without it a failure would not show the case by its name.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ProteditDeleteKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ProteditDeleteKey, OnlyNDeclines) {
  const KeyCase& c = GetParam();
  TempDir dir;
  const std::vector<Entry> entries = NumberedEntries(2);
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  WriteFileBytes(path, RecordsBytes(entries));
  // D1 and Enter pick entry 1, the key under test answers the prompt, S saves and Q quits. The
  // final n answers "Save Changes?", which appears after a deletion even though S has already
  // saved.
  const RunResult run = RunProtedit(dir.path, std::string("sD1\r") + c.key + "SQn");
  EXPECT_EQ(run.exit_code, 0);
  const Screen& s = run.screen;
  const int q = FindLine(s, "Remove \"Protocol 1\" from list? ");
  // The row above the prompt is read next, so a match on row 0 has to stop the test as well as a
  // missing one (-1).
  ASSERT_GE(q, 1) << run.text;
  EXPECT_EQ(LineText(s, q - 1), "");
  EXPECT_EQ(LineText(s, q),
            std::string("Remove \"Protocol 1\" from list? ") + (c.deletes ? "Yes" : "No"));
  // The prompt is 31 characters long including its trailing space; the echoed answer adds 3 cells
  // for Yes or 2 for No in the second colour.
  EXPECT_EQ(ColourRow(s, q), Repeat("c", 31) + Repeat("d", c.deletes ? 3 : 2));
  if (c.deletes) {
    EXPECT_EQ(LineText(s, q + 1), "");
    EXPECT_EQ(LineText(s, q + 2), "Protocol Deleted.  [S]ave to make permanent.");
    EXPECT_EQ(ColourAt(s, q + 2, 0), 15);
    EXPECT_EQ(LineText(s, q + 3), "");
    EXPECT_EQ(LineText(s, q + 4), "Protcol File: PROT_S.DAT with 1 entries.");
    EXPECT_EQ(ColourAt(s, q + 4, 0), 15);
    EXPECT_EQ(ReadEntries(path), std::vector<Entry>{entries[1]});
  } else {
    EXPECT_EQ(LineText(s, q + 1), "Protcol File: PROT_S.DAT with 2 entries.");
    EXPECT_EQ(ColourAt(s, q + 1, 0), 13);
    EXPECT_EQ(ReadEntries(path), entries);
  }
  // Only a deletion counts as a change that quitting asks about.
  EXPECT_EQ(run.text.find("Save Changes? No") != std::string::npos, c.deletes) << run.text;
}

// Esc is followed directly by S in the script, so its row also needs S to arrive as a separate
// key: if the two merged, nothing would be saved and the file would still hold both entries.
INSTANTIATE_TEST_SUITE_P(Keys, ProteditDeleteKey,
                         ::testing::Values(KeyCase{"UpperN", "N", false},
                                           KeyCase{"LowerN", "n", false}, KeyCase{"Y", "Y", true},
                                           KeyCase{"Enter", "\r", true},
                                           KeyCase{"Esc", "\x1b", true},
                                           KeyCase{"Space", " ", true}, KeyCase{"Q", "q", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct GapCase {
  const char* name;
  int count;
  int removed;
  std::vector<int> left;  // the NumberedEntries that remain, in order
};

void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class ProteditDeleteGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(ProteditDeleteGap, LaterEntriesMoveUp) {
  const GapCase& c = GetParam();
  TempDir dir;
  const std::vector<Entry> entries = NumberedEntries(c.count);
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  WriteFileBytes(path, RecordsBytes(entries));
  // L comes before S, so the listing shows the list in memory while the file read afterwards shows
  // what was saved.
  const RunResult run = RunProtedit(dir.path, "sD" + std::to_string(c.removed) + "\ryLSQn");
  EXPECT_EQ(run.exit_code, 0) << run.text;
  std::vector<Entry> expected;
  // The numbers in left start at 1: {1, 3, 4} takes entries[0], entries[2] and entries[3].
  for (int k : c.left) expected.push_back(entries[k - 1]);
  EXPECT_EQ(ReadEntries(path), expected);
  if (expected.empty()) {
    EXPECT_NE(FindLine(run.screen, "No Protocols exist! Use [A] to add one."), -1);
  } else {
    // The list shows the moved entries under their new numbers.
    const int first = FindLine(run.screen, "├") + 1;
    // With entry 2 of 4 removed, the second row must show number 2 beside the letter and
    // description of the former entry 3.
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NE(LineText(run.screen, first + static_cast<int>(i))
                    .find(Cat(" ", std::to_string(i + 1), " │  ", expected[i].letter, "  │",
                              expected[i].description)),
                std::string::npos)
          << run.text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Gaps, ProteditDeleteGap,
                         ::testing::Values(GapCase{"SecondOfFour", 4, 2, {1, 3, 4}},
                                           GapCase{"FirstOfThree", 3, 1, {2, 3}},
                                           GapCase{"LastOfFour", 4, 4, {1, 2, 3}},
                                           GapCase{"OnlyOne", 1, 1, {}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The 0 is not N, so it confirms. Had the 80 stayed queued, the menu would have taken it as P
// before Q; the bare Q after the menu text shows that it did not.
TEST(ProteditDeleteProtocol, ACursorKeyConfirmsAndItsScanCodeIsDropped) {
  TempDir dir;
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes(NumberedEntries(2)));
  // Down: 0, then 80 ('P'); the Q after it is the loop's next key.
  const RunResult run = RunProtedit(dir.path, "sD1\r\x1b[BQn");
  EXPECT_EQ(run.exit_code, 0);
  const int answer = FindLine(run.screen, "Remove \"Protocol 1\" from list? Yes");
  ASSERT_GE(answer, 0) << run.text;
  const int status = FindLine(run.screen, "with 1 entries.", answer);
  ASSERT_GE(status, 0) << run.text;
  EXPECT_EQ(LineText(run.screen, status + 2), std::string(kMenu) + "Q");
  EXPECT_EQ(run.text.find("That's not an option!"), std::string::npos) << run.text;
}

}  // namespace
}  // namespace vt::test
