// The Change command: the entry shown, each option, placeholders and the
// change flag, and the keys that change nothing.
#include <string>

#include <gtest/gtest.h>

#include "protedit_session.h"

namespace vt::test {
namespace {

// The keys pick the s list, then Change, entry 1, Enter at the option question and Quit. The test
// writes no PROT_S.DAT, so the entry shown is the default one the program supplies itself.
TEST(ProteditChangeProtocol, ShowsTheEntryAndEnterChangesNothing) {
  TempDir dir;
  const RunResult run = RunProtedit(dir.path, "sC1\r\rQ");
  EXPECT_EQ(run.exit_code, 0);
  const Screen& s = run.screen;
  const int q = FindLine(s, "Edit which protocol? [#]: 1");
  ASSERT_GE(q, 0) << run.text;
  EXPECT_EQ(LineText(s, q + 1), "");
  EXPECT_EQ(LineText(s, q + 2), "[L]etter       : Z");
  EXPECT_EQ(LineText(s, q + 3), "[D]escription  : DSZ External Zmodem");
  EXPECT_EQ(LineText(s, q + 4), "[P]rogram Name : DSZ.COM");
  // Two spaces follow the colon: one belongs to the label, the other is the leading space stored
  // with the command line.
  EXPECT_EQ(LineText(s, q + 5), "[C]ommand Line :  port %1 speed %2 sz %3");
  // One hex digit stands for the colour of one cell: 17 white cells for the label up to the space
  // after its colon, then 19 light cyan ones for "DSZ External Zmodem".
  EXPECT_EQ(ColourRow(s, q + 3), Repeat("f", 17) + Repeat("b", 19));
  EXPECT_EQ(LineText(s, q + 6), "");
  EXPECT_EQ(LineText(s, q + 7), "[Edit Option - CR/Quit]:");
  // This line comes even though Enter changed nothing, so it says nothing about the change flag.
  // The missing "Save Changes?" at the end of the test does.
  EXPECT_EQ(LineText(s, q + 8), "Protocol Changed. [S]ave to make Permanent.");
  EXPECT_EQ(ColourAt(s, q + 8, 0), 11);
  EXPECT_EQ(LineText(s, q + 9), "Protcol File: PROT_S.DAT with 1 entries.");
  EXPECT_EQ(ColourAt(s, q + 9, 0), 11);  // the colour Enter left
  EXPECT_EQ(run.text.find("Save Changes?"), std::string::npos);
}

TEST(ProteditChangeProtocol, AnEmptyNumberLineIsSkipped) {
  TempDir dir;
  // The first Enter answers the number question with an empty line. The question must go on
  // reading and take the 1 after it, without a complaint about the empty answer.
  const RunResult run = RunProtedit(dir.path, "sC\r1\r\rQ");
  EXPECT_NE(FindLine(run.screen, "[L]etter       : Z"), -1) << run.text;
  EXPECT_EQ(run.text.find("Invalid"), std::string::npos);
}

TEST(ProteditChangeProtocol, AskNewTextScreen) {
  TempDir dir;
  // The new description sets the change flag, so Q asks about saving and the n is needed to end
  // the run.
  const RunResult run = RunProtedit(dir.path, "sC1\rdZmodem\rQn");
  const int option = FindLine(run.screen, "[Edit Option - CR/Quit]: D");
  ASSERT_GE(option, 0) << run.text;
  EXPECT_EQ(LineText(run.screen, option + 1), "");
  EXPECT_EQ(LineText(run.screen, option + 2), "[New Description]: Zmodem");
  EXPECT_EQ(ColourRow(run.screen, option + 2), Repeat("f", 25));
  EXPECT_EQ(LineText(run.screen, option + 3), "");
  EXPECT_EQ(LineText(run.screen, option + 4), "Protcol File: PROT_S.DAT with 1 entries.");
  EXPECT_EQ(ColourAt(run.screen, option + 4, 0), 15);
}

// The letter question writes no blank line after its answer.
TEST(ProteditChangeProtocol, AskNewLetterScreen) {
  TempDir dir;
  const RunResult run = RunProtedit(dir.path, "sC1\rLq\rQn");
  const int option = FindLine(run.screen, "[Edit Option - CR/Quit]: L");
  ASSERT_GE(option, 0) << run.text;
  EXPECT_EQ(LineText(run.screen, option + 1), "");
  // The screen keeps the q as typed; upper-casing shows up in the stored letter, which
  // LetterUpperCased below checks.
  EXPECT_EQ(LineText(run.screen, option + 2), "[New Letter]: q");
  EXPECT_EQ(ColourRow(run.screen, option + 2), Repeat("f", 15));
  EXPECT_EQ(LineText(run.screen, option + 3), "Protcol File: PROT_S.DAT with 1 entries.");
  EXPECT_EQ(ColourAt(run.screen, option + 3, 0), 15);
}

struct OptionCase {
  const char* name;
  std::string keys;  // option key and answer, after "C1\r"
  Entry stored;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of the bytes of the struct.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class ProteditChangeOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ProteditChangeOption, StoresTheAnswerCutOrItsPlaceholder) {
  const OptionCase& c = GetParam();
  TempDir dir;
  // S writes the file before Q asks, so the n cannot undo what is compared below. Saving leaves
  // the change flag set, which is why the question still comes.
  const RunResult run = RunProtedit(dir.path, "sC1\r" + c.keys + "SQn");
  EXPECT_EQ(run.exit_code, 0) << run.text;
  // Every value stored, a placeholder too, is a change that quitting asks about.
  EXPECT_NE(run.text.find("Save Changes? No"), std::string::npos) << run.text;
  // Comparing whole entries also proves that the three fields the option does not concern stayed
  // as they were, and that no entry was added.
  EXPECT_EQ(ReadEntries(PathIn(dir.path, "PROT_S.DAT")), std::vector<Entry>{c.stored});
}

const std::string k40 = "1234567890123456789012345678901234567890";
const std::string k60 = k40 + "12345678901234567890";
const Entry d = DefaultEntry();
// The cut cases type more than a field holds: 40 characters leave 30 of the description, and 20
// letters leave the 12 from A to L of the program name. The command line gets its leading space
// first, so 60 typed characters leave 59 and the total stays 60.
INSTANTIATE_TEST_SUITE_P(
    Options, ProteditChangeOption,
    ::testing::Values(
        OptionCase{
            "LetterUpperCased", "Lqx\r", {"Q", d.description, d.program_name, d.command_line}},
        OptionCase{"LowerOptionKey", "l5\r", {"5", d.description, d.program_name, d.command_line}},
        OptionCase{
            "EmptyLetterIsBang", "L\r", {"!", d.description, d.program_name, d.command_line}},
        OptionCase{"SameValueStillSetsFlag", "LZ\r", d},
        OptionCase{"DescriptionCut",
                   Cat("D", k40, "\r"),
                   {"Z", k40.substr(0, 30), d.program_name, d.command_line}},
        OptionCase{"EmptyDescription", "d\r", {"Z", "Undefined", d.program_name, d.command_line}},
        OptionCase{"ProgramNameCut",
                   "pABCDEFGHIJKLMNOPQRST\r",
                   {"Z", d.description, "ABCDEFGHIJKL", d.command_line}},
        OptionCase{"EmptyProgramName", "P\r", {"Z", d.description, "Undefined", d.command_line}},
        OptionCase{
            "CommandLineGetsASpace", "crz %3\r", {"Z", d.description, d.program_name, " rz %3"}},
        OptionCase{"CommandLineOf60LosesOne",
                   Cat("C", k60, "\r"),
                   {"Z", d.description, d.program_name, Cat(" ", k60.substr(0, 59))}},
        OptionCase{"EmptyCommandLine", "C\r", {"Z", d.description, d.program_name, " Undefined"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct NoOptionCase {
  const char* name;
  const char* key;
};

void PrintTo(const NoOptionCase& c, std::ostream* os) { *os << c.name; }

class ProteditNotAnOption : public ::testing::TestWithParam<NoOptionCase> {};

TEST_P(ProteditNotAnOption, IsRefusedAndTheLoopGoesOn) {
  TempDir dir;
  // The Q after the refusal is read by the command loop and quits.
  const RunResult run = RunProtedit(dir.path, std::string("sC1\r") + GetParam().key + "Q");
  EXPECT_EQ(run.exit_code, 0);
  const int option = FindLine(run.screen, "[Edit Option - CR/Quit]: ");
  ASSERT_GE(option, 0) << run.text;
  EXPECT_EQ(LineText(run.screen, option + 1), "That's not an option, Dork!");
  EXPECT_EQ(ColourAt(run.screen, option + 1, 0), 13);
  EXPECT_EQ(LineText(run.screen, option + 2), "Protcol File: PROT_S.DAT with 1 entries.");
  EXPECT_EQ(ColourAt(run.screen, option + 2, 0), 13);
  // The rows after the refusal are the status line, one more line and the menu. Q echoed behind
  // the menu shows that the option question was not asked again.
  EXPECT_EQ(LineText(run.screen, option + 4), std::string(kMenu) + "Q");
  EXPECT_EQ(run.text.find("Save Changes?"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Keys, ProteditNotAnOption,
                         ::testing::Values(NoOptionCase{"Q", "q"}, NoOptionCase{"Esc", "\x1b"},
                                           NoOptionCase{"X", "x"}, NoOptionCase{"Digit", "1"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ProteditChangeProtocol, AnExtendedKeyIsNoOptionAndItsScanCodeIsDropped) {
  TempDir dir;
  // Up: 0, then 72 ('H'); the Q after it is the loop's next key.
  const RunResult run = RunProtedit(dir.path, "sC1\r\x1b[AQ");
  EXPECT_EQ(run.exit_code, 0);
  const int refusal = FindLine(run.screen, "That's not an option, Dork!");
  ASSERT_GE(refusal, 0) << run.text;
  EXPECT_EQ(LineText(run.screen, refusal + 3), std::string(kMenu) + "Q");
  // If the scan code were left over, the menu would read it as H and refuse it with this text. The
  // option's own refusal does not match, having a comma after "option".
  EXPECT_EQ(run.text.find("That's not an option!"), std::string::npos) << run.text;
}

}  // namespace
}  // namespace vt::test
