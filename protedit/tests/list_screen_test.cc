// The List command: the framed table, its cuts and fills, and the hint.
#include <string>

#include <gtest/gtest.h>

#include "protedit_session.h"
#include "terminfo_colour.h"

namespace vt::test {
namespace {

// U+2500 and friends as the terminal shows code page 437's frame.
std::string Rule(const char* left, const char* inner, const char* right) {
  // Three, five, 29 and 31 dashes match the number, letter, description and command cells. With
  // the five frame characters that makes 3 + 5 + 29 + 31 + 5 = 73 columns, the width the colour
  // strings below are built for.
  return left + Repeat("─", 3) + inner + Repeat("─", 5) + inner + Repeat("─", 29) + inner +
         Repeat("─", 31) + right;
}

// The description is 19 characters and 10 blanks. The program name (7) and command line (23) join
// into 30 characters, so one blank fills the 31-column cell.
const std::string kDefaultRow =
    "│ 1 │  Z  │DSZ External Zmodem          │DSZ.COM port %1 speed %2 sz %3 │";

// The colours of the default entry's table, whose top rule is row top, and
// of the status line under it.
void ExpectDefaultTableColours(const Screen& screen, int top) {
  // One digit per column, so a whole rule is 73 nines. The steps of two skip the header at top + 1
  // and the entry at top + 3.
  for (int row : {top, top + 2, top + 4}) EXPECT_EQ(ColourRow(screen, row), Repeat("9", 73));
  // The yellow runs include the blanks that lead up to each title: 8 + 11 columns for Description,
  // 9 + 12 for Command Line. Each run of 11 nines is 10 columns of fill and the bar after it.
  EXPECT_EQ(ColourRow(screen, top + 1),
            "9ee99eeee99" + Repeat("e", 19) + Repeat("9", 11) + Repeat("e", 21) + Repeat("9", 11));
  // Data white, the description's fill light blue, the command's fill white.
  EXPECT_EQ(ColourRow(screen, top + 3),
            "9ff9999f999" + Repeat("f", 19) + Repeat("9", 11) + Repeat("f", 31) + "9");
  EXPECT_EQ(ColourAt(screen, top + 6, 0), 15);
}

TEST(ProteditListScreen, DrawsTheDefaultEntryInItsFrameAndColours) {
  TempDir dir;
  const RunResult run = RunProtedit(dir.path, "sLQ");
  EXPECT_EQ(run.exit_code, 0);
  // FindLine gives -1 when nothing matches, which would make top 1, so the check for at least 2
  // also proves that the menu line was found. The table starts two rows below it, after a blank
  // row.
  const int top = FindLine(run.screen, std::string(kMenu) + "L") + 2;
  ASSERT_GE(top, 2) << run.text;
  EXPECT_EQ(LineText(run.screen, top - 1), "");
  EXPECT_EQ(LineText(run.screen, top), Rule("┌", "┬", "┐"));
  EXPECT_EQ(LineText(run.screen, top + 1),
            "│ # │ Ltr │        Description          │         Command Line          │");
  EXPECT_EQ(LineText(run.screen, top + 2), Rule("├", "┼", "┤"));
  EXPECT_EQ(LineText(run.screen, top + 3), kDefaultRow);
  EXPECT_EQ(LineText(run.screen, top + 4), Rule("└", "┴", "┘"));
  EXPECT_EQ(LineText(run.screen, top + 5), "");
  EXPECT_EQ(LineText(run.screen, top + 6), "Protcol File: PROT_S.DAT with 1 entries.");
  ExpectDefaultTableColours(run.screen, top);
}

// A code page 437 terminal type that terminfo does not know gets the
// colours in the form an ANSI.SYS-style renderer (an ANSI-BBS client)
// shows: bold and 30..37, which it knows, not the bright 90..97, which it
// does not. Any other unknown type keeps plain ANSI.
TEST(ProteditListScreen, UnknownCodePage437TerminalsGetTheAnsiSysColours) {
  for (const char* term : {"ansi-bbs", "syncterm"}) {
    SCOPED_TRACE(term);
    ColourEscapes known;
    // The fallback under test applies to types terminfo lacks. If this machine's terminfo has the
    // type, stop here rather than judge colours that came from its entry.
    ASSERT_FALSE(TerminfoColourEscapes(term, -1, known)) << "terminfo here knows " << term;
    TempDir dir;
    PtyOptions options;
    options.env = {std::string("TERM=") + term};
    const RunResult run = RunProtedit(dir.path, "sLQ", options);
    EXPECT_EQ(run.exit_code, 0);
    // The raw output is drawn again by the ANSI.SYS-style renderer, and the colour checks read
    // that screen instead of run.screen.
    const Screen screen = RenderAnsiSysScreen(run.child.output);
    const int top = FindLine(screen, std::string(kMenu) + "L") + 2;
    ASSERT_GE(top, 2) << run.text;
    ExpectDefaultTableColours(screen, top);
    // The banner's light blue, light green and white, the prompt's magenta.
    EXPECT_EQ(ColourRow(screen, FindLine(screen, "External Protocol Editor")).substr(0, 11),
              "9aaaaaaaaa7");
    const int prompt = FindLine(screen, "Batch Down: S");
    // The last character of the prompt line is the echoed key. size() counts bytes, so it gives
    // the right column as long as the line is plain ASCII.
    EXPECT_EQ(ColourAt(screen, prompt, static_cast<int>(LineText(screen, prompt).size()) - 1), 13);
    EXPECT_EQ(run.child.output.find("\x1b[9"), std::string::npos) << "a bright 90..97 code";
  }
  // The contrast case: a type outside the code page 437 group must use the bright form, 94 for
  // light blue, and must not send sequences that start with a reset and go on to bold.
  TempDir dir;
  PtyOptions options;
  options.env = {"TERM=vt-unknown"};
  const RunResult run = RunProtedit(dir.path, "sLQ", options);
  EXPECT_NE(run.child.output.find("\x1b[94m"), std::string::npos);
  EXPECT_EQ(run.child.output.find("\x1b[0;"), std::string::npos);
}

TEST(ProteditListScreen, EmptyListShowsTheHintInsteadOfATable) {
  TempDir dir;
  // A file of zero bytes is a list with no entries. It differs from the fresh directory of the
  // first test, where the default entry appears.
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), "");
  const RunResult run = RunProtedit(dir.path, "sLQ");
  const int menu = FindLine(run.screen, std::string(kMenu) + "L");
  ASSERT_GE(menu, 0) << run.text;
  EXPECT_EQ(LineText(run.screen, menu + 1), "");
  EXPECT_EQ(LineText(run.screen, menu + 2), "No Protocols exist! Use [A] to add one.");
  EXPECT_EQ(ColourRow(run.screen, menu + 2), Repeat("4", 39));
  EXPECT_EQ(LineText(run.screen, menu + 3), "");
  EXPECT_EQ(LineText(run.screen, menu + 4), "Protcol File: PROT_S.DAT with 0 entries.");
  EXPECT_EQ(ColourAt(run.screen, menu + 4, 0), 15);
  // The whole output is searched, not just the rows under the menu, so a frame drawn anywhere
  // fails the test.
  EXPECT_EQ(run.text.find("┌"), std::string::npos);
}

struct RowCase {
  const char* name;
  Entry entry;
  std::string row;      // shown as entry 1
  std::string colours;  // "" when not checked
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the object's bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class ProteditListRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(ProteditListRow, FitsTheEntryIntoItsCells) {
  const RowCase& c = GetParam();
  TempDir dir;
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordBytes(c.entry));
  const RunResult run = RunProtedit(dir.path, "sLQ");
  // The left end of the rule under the header occurs once in a table, and the entry is the next
  // row. Without a table the sum is 0, which the next check refuses.
  const int row = FindLine(run.screen, "├") + 1;
  ASSERT_GE(row, 1) << run.text;
  EXPECT_EQ(LineText(run.screen, row), c.row);
  if (!c.colours.empty()) {
    EXPECT_EQ(ColourRow(run.screen, row), c.colours);
  }
}

// As long as a description can be. The cells treat long text differently: a command of 30
// characters is shown whole, while one of 31 keeps its first 28 and ends in " > ". A description
// is not cut, so 29 characters touch the bar and 30 move the rest of the row one column right.
const std::string kThirty = "123456789012345678901234567890";
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cells, ProteditListRow,
    ::testing::Values(
        RowCase{"CommandOf31IsCut",
                {"Z", "DSZ External Zmodem", "DSZ.COM", " port %1 speed %2 sz %3X"},
                "│ 1 │  Z  │DSZ External Zmodem          │DSZ.COM port %1 speed %2 sz  > │",
                "9ff9999f999" + Repeat("f", 19) + Repeat("9", 11) + Repeat("f", 28) + "sss9"},
        RowCase{"LongCommandLineIsCut", {"Z", "D", "", Repeat("x", 60)},
                "│ 1 │  Z  │D" + Repeat(" ", 28) + "│" + Repeat("x", 28) + " > │", ""},
        RowCase{"DescriptionOf29MeetsTheBar", {"Z", kThirty.substr(0, 29), "A", " b"},
                "│ 1 │  Z  │" + kThirty.substr(0, 29) + "│A b" + Repeat(" ", 28) + "│", ""},
        RowCase{"DescriptionOf30PushesTheRowRight", {"Z", kThirty, "A", " b"},
                "│ 1 │  Z  │" + kThirty + "│A b" + Repeat(" ", 28) + "│", ""},
        RowCase{"EmptyLetterPullsTheRowLeft", {"", "D", "A", " b"},
                "│ 1 │    │D" + Repeat(" ", 28) + "│A b" + Repeat(" ", 28) + "│", ""},
        RowCase{"EmptyCommandIs31Spaces", {"Z", "D", "", ""},
                "│ 1 │  Z  │D" + Repeat(" ", 28) + "│" + Repeat(" ", 31) + "│", ""},
        RowCase{"PlaceholdersShowAsText", {"!", "Undefined", "Undefined", " Undefined"},
                "│ 1 │  !  │Undefined" + Repeat(" ", 20) + "│Undefined Undefined" +
                    Repeat(" ", 12) + "│",
                ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

TEST(ProteditListScreen, LengthsAboveTheCapacityLoadAsTheCapacity) {
  TempDir dir;
  // The '#' filler makes the bytes behind each text visible. Length 200 is taken as 30, so the
  // description becomes "Short" and the 25 filler bytes after it.
  std::string record = RecordBytes({"Q", "Short", "P.EXE", " x"}, '#');
  record[0] = 5;          // letter: capacity 1
  record[2] = char(200);  // description: capacity 30
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  WriteFileBytes(path, record);
  const RunResult run = RunProtedit(dir.path, "sLSQ");
  EXPECT_EQ(run.exit_code, 0);
  const std::string description = "Short" + Repeat("#", 25);
  EXPECT_EQ(LineText(run.screen, FindLine(run.screen, "├") + 1),
            "│ 1 │  Q  │" + description + "│P.EXE x" + Repeat(" ", 24) + "│")
      << run.text;
  EXPECT_EQ(ReadEntries(path), (std::vector<Entry>{{"Q", description, "P.EXE", " x"}}));
  // Looks at the stored length byte itself: the save must write the reduced length, not the 200
  // that was loaded.
  EXPECT_EQ(static_cast<unsigned char>(ReadFileBytes(path)[2]), 30);
  // Saved as the texts alone: what lay after each text is cleared.
  EXPECT_EQ(ReadFileBytes(path), RecordBytes({"Q", description, "P.EXE", " x"}, '\0'));
}

TEST(ProteditListScreen, MoreThan120EntriesLoadListAndSaveWhole) {
  TempDir dir;
  const std::vector<Entry> entries = NumberedEntries(121);
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  WriteFileBytes(path, RecordsBytes(entries));
  const RunResult run = RunProtedit(dir.path, "sLSQ");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(FindLine(run.screen, "Protcol File: PROT_S.DAT with 121 entries."), -1);
  const int first = FindLine(run.screen, "├") + 1;
  // The row of NumberedEntries' entry k, its number written as number.
  const auto row = [&](int k, const std::string& number) {
    // Entry numbers start at 1 and the vector at 0. The padding below assumes descriptions of at
    // most 29 characters and commands of at most 30, as this lambda does not imitate the cut.
    const Entry& e = entries[k - 1];
    const std::string command = e.program_name + e.command_line;
    return "│" + number + " │  " + e.letter + "  │" + e.description +
           Repeat(" ", 29 - static_cast<int>(e.description.size())) + "│" + command +
           Repeat(" ", 31 - static_cast<int>(command.size())) + "│";
  };
  EXPECT_EQ(LineText(run.screen, first + 8), row(9, " 9"));
  EXPECT_EQ(LineText(run.screen, first + 9), row(10, "10"));
  // Numbers are padded to two places, so from 100 on the row is one column wider. Entry k stands
  // at first + k - 1.
  EXPECT_EQ(LineText(run.screen, first + 99), row(100, "100"));
  // Ten bytes, not columns: each bar takes three in UTF-8, so 3 + 3 + 1 + 3 covers the number cell
  // with both bars.
  EXPECT_EQ(LineText(run.screen, first + 120).substr(0, 10), "│121 │");
  EXPECT_EQ(LineText(run.screen, first + 121), Rule("└", "┴", "┘"));
  EXPECT_EQ(ReadEntries(path), entries);
}

}  // namespace
}  // namespace vt::test
