// The Add command: its questions, cuts and summary, and the 120 limit.
#include <string>

#include <gtest/gtest.h>

#include "protedit_session.h"

namespace vt::test {
namespace {

// Follows one Add from the menu to the saved file. In the key string s picks the list, A starts
// the command, each of the four answers ends with a carriage return, S saves and Q quits; n is
// there for the "Save Changes?" question.
TEST(ProteditAddProtocol, AsksFourQuestionsWithHelpAndSummary) {
  TempDir dir;
  // An empty file counts as existing, so start-up puts no default entry into it and the new entry
  // is #1.
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), "");
  const RunResult run = RunProtedit(dir.path, "sAz\rZmodem\rDSZ.COM\rport %1 speed %2 sz %3\rSQn");
  EXPECT_EQ(run.exit_code, 0);
  const std::string menu = std::string(kMenu) + "A\n";
  const std::size_t at = run.text.find(menu);
  ASSERT_NE(at, std::string::npos) << run.text;
  const std::size_t begin = at + menu.size();
  const std::size_t end = run.text.find("with 1 entries.", begin);
  // clang-format off
  EXPECT_EQ(run.text.substr(begin, end - begin),
            "\n"
            "Will be added as #1 to list.\n"
            "\n\n"
            "Enter the letter to respresent this protocol.\n"
            "[─]\n"
            ":z\n"
            "\n\n"
            "Enter the description of the protocol.\n"
            "[" + Repeat("─", 30) + "]\n"
            ":Zmodem\n"
            "\n"
            "Enter the program name [Ex: DSZ.COM, LYNX.EXE] of this protocol.\n"
            "[" + Repeat("─", 12) + "]\n"
            ":DSZ.COM\n"
            "\n\n"
            "Enter the command line parameters for this protocol below\n"
            "using the folowing command line options:\n"
            "Use : %1=Port   %2=Speed   %3=File/Pathname\n"
            "Make sure you enter the correct command line for the protocol\n"
            "list you are editing!\n"
            "[Ex: If you are adding an Upload for Zmodem, the command line\n"
            "should look like this: \"port %1 speed %2 rz %3\"\n"
            "\n\n"
            "Enter the command line format for the protocol.\n"
            "[" + Repeat("─", 60) + "]\n"
            ":port %1 speed %2 sz %3\n"
            "\n"
            "Zmodem added.  [S]ave to make permanent.\n"
            "Be sure that \"DSZ.COM\" exists in your Vantorel directory.\n"
            "\n"
            "Protcol File: PROT_S.DAT ");
  // clang-format on
  const Screen& s = run.screen;
  // ColourRow gives one character per screen column, so each expected string must be as long as
  // its line: here 28 columns of b.
  EXPECT_EQ(ColourRow(s, FindLine(s, "Will be added")), Repeat("b", 28));
  EXPECT_EQ(ColourRow(s, FindLine(s, "Enter the description")),
            Repeat("f", 10) + Repeat("e", 18) + Repeat("f", 10));
  // The dash is three bytes in UTF-8 but one column, so the row is three long.
  EXPECT_EQ(ColourRow(s, FindLine(s, "[─]")), "fff");
  EXPECT_EQ(ColourRow(s, FindLine(s, ":Zmodem")), Cat("f", Repeat("d", 6)));
  EXPECT_EQ(ColourRow(s, FindLine(s, "list you are editing!")), Repeat("b", 21));
  // After the name (6) and " added." (7) come two blanks and the opening bracket in 7, the S in 9,
  // the closing bracket in 7, then 22 columns of f.
  EXPECT_EQ(ColourRow(s, FindLine(s, "Zmodem added.")),
            Repeat("c", 6) + Repeat("f", 7) + "77797" + Repeat("f", 22));
  EXPECT_EQ(ColourRow(s, FindLine(s, "Be sure that")),
            Repeat("f", 14) + Repeat("c", 7) + Repeat("f", 16) + Repeat("a", 10) + Repeat("f", 10));
  EXPECT_EQ(ColourAt(s, FindLine(s, "with 1 entries."), 0), 15);
  // The file shows what the screen does not: z is stored as Z, and the command line gains a
  // leading space.
  EXPECT_EQ(ReadEntries(PathIn(dir.path, "PROT_S.DAT")),
            (std::vector<Entry>{{"Z", "Zmodem", "DSZ.COM", " port %1 speed %2 sz %3"}}));
}

struct AddCase {
  const char* name;
  std::string letter, description, program_name, command_line;  // the answers
  Entry stored;
};

void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class ProteditAddAnswers : public ::testing::TestWithParam<AddCase> {};

// PROT_S.DAT is not written first, so start-up creates it with the default entry; the answers
// therefore become #2, and the default entry must come through the save unchanged.
TEST_P(ProteditAddAnswers, AreCutToTheirFields) {
  const AddCase& c = GetParam();
  TempDir dir;
  const RunResult run = RunProtedit(dir.path, "sA" + c.letter + "\r" + c.description + "\r" +
                                                  c.program_name + "\r" + c.command_line + "\rSQn");
  EXPECT_EQ(run.exit_code, 0) << run.text;
  EXPECT_NE(FindLine(run.screen, "Will be added as #2 to list."), -1);
  EXPECT_EQ(ReadEntries(PathIn(dir.path, "PROT_S.DAT")),
            (std::vector<Entry>{DefaultEntry(), c.stored}));
}

// 35 characters are five more than the description holds. 60 would fill the command line exactly,
// but the leading space takes one place, so 59 remain.
const std::string k35 = "12345678901234567890123456789012345";
const std::string k60 = "123456789012345678901234567890123456789012345678901234567890";
// The letter field keeps one character, so zap is stored as Z, and an empty letter answer becomes
// "!". Of the 20-letter program name the first 12 stay. Case names end up in the test names, so
// they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cuts, ProteditAddAnswers,
    ::testing::Values(
        AddCase{"SmallZIsUpperCased",
                "zap",
                "Zmodem",
                "DSZ.COM",
                "port %1 speed %2 sz %3",
                {"Z", "Zmodem", "DSZ.COM", " port %1 speed %2 sz %3"}},
        AddCase{"DigitKept", "5", "d", "p", "c", {"5", "d", "p", " c"}},
        // a-umlaut, code page 437 132: only a to z are upper-cased.
        AddCase{"NonLetterKept", "\xc3\xa4", "d", "p", "c", {"\x84", "d", "p", " c"}},
        AddCase{"LeadingSpaceLetterKept", " x", "d", "p", "c", {" ", "d", "p", " c"}},
        AddCase{"LongAnswersCut",
                "q",
                k35,
                "ABCDEFGHIJKLMNOPQRST",
                k60,
                {"Q", k35.substr(0, 30), "ABCDEFGHIJKL", Cat(" ", k60.substr(0, 59))}},
        AddCase{"CommandWithLeadingSpaceGetsTwo", "q", "d", "p", " rz", {"Q", "d", "p", "  rz"}},
        AddCase{"EmptyAnswers", "", "", "", "", {"!", "", "", " "}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The keys hold no answers and no n: after the refusal, S and Q are read at the menu again.
TEST(ProteditAddProtocol, IsRefusedAt120EntriesBeforeAnyQuestion) {
  TempDir dir;
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  WriteFileBytes(path, RecordsBytes(NumberedEntries(120)));
  const RunResult run = RunProtedit(dir.path, "sASQ");
  EXPECT_EQ(run.exit_code, 0);
  // A refused Add changes nothing: quitting asks nothing.
  EXPECT_EQ(run.text.find("Save Changes?"), std::string::npos);
  const int menu = FindLine(run.screen, std::string(kMenu) + "A");
  ASSERT_GE(menu, 0) << run.text;
  // Only the number 120 is pinned in the refusal, not its wording; the prompt must follow on the
  // very next line.
  EXPECT_NE(LineText(run.screen, menu + 1).find("120"), std::string::npos) << run.text;
  EXPECT_EQ(LineText(run.screen, menu + 2), "Protcol File: PROT_S.DAT with 120 entries.");
  EXPECT_EQ(run.text.find("Will be added"), std::string::npos);
  EXPECT_EQ(ReadEntries(path), NumberedEntries(120));
}

// The other side of the limit: 119 entries are loaded, so the new one fills position 120, which
// kTableCapacity still allows.
TEST(ProteditAddProtocol, The120thEntryIsStillTaken) {
  TempDir dir;
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  WriteFileBytes(path, RecordsBytes(NumberedEntries(119)));
  const RunResult run = RunProtedit(dir.path, "sAl\rLast\rL.EXE\rx\rSQn");
  EXPECT_NE(FindLine(run.screen, "Will be added as #120 to list."), -1) << run.text;
  std::vector<Entry> expected = NumberedEntries(119);
  expected.push_back({"L", "Last", "L.EXE", " x"});
  EXPECT_EQ(ReadEntries(path), expected);
}

}  // namespace
}  // namespace vt::test
