// Start-up, banner and list prompt, end to end on a terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "protedit_session.h"

namespace vt::test {
namespace {

const char* const kFiles[] = {"PROT_U.DAT", "PROT_D.DAT", "PROT_R.DAT", "PROT_S.DAT"};

TEST(ProteditStartUp, EmptyDirectoryGetsFourDefaultFilesAndTheFirstScreen) {
  TempDir dir;
  const RunResult run = RunProtedit(dir.path, "sQ");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.text.substr(0, run.text.find_last_not_of('\n') + 1),
            "\n"
            "[Vantorel External Protocol Editor - v1.2 By: Brell Tovask]\n"
            "\n" +
                std::string(kListPrompt) +
                "S\n"
                "\n\n\n"
                "Protcol File: PROT_S.DAT with 1 entries.\n"
                "\n" +
                std::string(kMenu) +
                "Q\n"
                "\n"
                "Protocol Editor Complete...");
  for (const char* name : kFiles) {
    EXPECT_EQ(ReadFileBytes(PathIn(dir.path, name)).size(), 107u) << name;
    EXPECT_EQ(ReadEntries(PathIn(dir.path, name)), std::vector<Entry>{DefaultEntry()}) << name;
  }
  const Screen& s = run.screen;
  EXPECT_EQ(ColourRow(s, 1), Cat("9", Repeat("a", 9), Repeat("7", 27), Repeat("c", 9),
                                 Repeat("e", 6), Repeat("f", 6), "9"));
  EXPECT_EQ(ColourRow(s, 3), Repeat("7", 7) + "97" + Repeat("f", 11) + "797" + Repeat("f", 13) +
                                 "797" + Repeat("f", 10) + "77797" + Repeat("f", 13) + "d");
  EXPECT_EQ(ColourRow(s, 7), Repeat("f", 40));  // the first status line is white
  EXPECT_EQ(ColourRow(s, 9),
            "7777777"
            "9"
            "7"
            "fffffff"
            "797"
            "ffff"
            "797"
            "fffff"
            "797"
            "fffff"
            "797"
            "ffff"
            "797"
            "fffffff"
            "d");
  EXPECT_EQ(ColourAt(s, 11, 0), 3);  // "Protocol Editor Complete..." in cyan
}

TEST(ProteditStartUp, ZeroLengthFileIsKeptAndLoadsAsAnEmptyList) {
  TempDir dir;
  WriteFileBytes(PathIn(dir.path, "PROT_R.DAT"), "");
  const RunResult run = RunProtedit(dir.path, "rQ");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(FindLine(run.screen, "Protcol File: PROT_R.DAT with 0 entries."), -1) << run.text;
  EXPECT_EQ(ReadFileBytes(PathIn(dir.path, "PROT_R.DAT")), "");
  EXPECT_EQ(ReadEntries(PathIn(dir.path, "PROT_D.DAT")), std::vector<Entry>{DefaultEntry()});
}

// A terminfo entry whose colour string would have libtinfo read a colour
// number as a pointer (%s, or a %l or %s after an operand that takes the %
// before it) or divide INT_MIN by -1: protedit starts with the plain ANSI
// colours instead of dying before its first screen.
TEST(ProteditStartUp, UnsafeColourStringsGiveAnsiColours) {
  const char* const setafs[] = {
      "\\E[%p1%sm",     "\\E[3%p1%p%%lm", "\\E[3%p1%1p%%sm",
      "\\E[3%p1%g%%lm", "\\E[3%p1%P%%sm", "\\E[3%{2147483647}%{1}%+%{0}%{1}%-%/%dm",
  };
  for (const char* setaf : setafs) {
    TempDir dir;
    TempDir terminfo;
    WriteFileBytes(
        PathIn(terminfo.path, "odd.ti"),
        std::string("vt-odd|odd colours,\n\tcolors#16, sgr0=\\E[m, setaf=") + setaf + ",\n");
    const std::string tic =
        "tic -o '" + terminfo.path + "' '" + terminfo.path + "/odd.ti' 2>/dev/null";
    ASSERT_EQ(std::system(tic.c_str()), 0) << setaf;
    PtyOptions o;
    o.env = {"TERMINFO=" + terminfo.path, "TERM=vt-odd"};
    const RunResult run = RunProtedit(dir.path, "sQ", o);
    EXPECT_EQ(run.exit_code, 0) << setaf << "\n" << run.text;
    EXPECT_NE(FindLine(run.screen, "Protcol File: PROT_S.DAT with 1 entries."), -1) << setaf;
    EXPECT_NE(run.child.output.find("\x1b[94m"), std::string::npos) << setaf;  // ANSI light blue
    EXPECT_EQ(ColourAt(run.screen, 11, 0), 3) << setaf;
  }
}

struct PromptCase {
  const char* name;
  const char* keys;
  char letter;  // the list that opens
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class ProteditListPrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(ProteditListPrompt, TakesOnlyRSUDInEitherCase) {
  const PromptCase& c = GetParam();
  TempDir dir;
  const RunResult run = RunProtedit(dir.path, std::string(c.keys) + "Q");
  EXPECT_EQ(run.exit_code, 0);
  // Ignored keys leave no trace: the letter follows the prompt directly.
  EXPECT_EQ(LineText(run.screen, 3), std::string(kListPrompt) + c.letter) << run.text;
  EXPECT_EQ(ColourAt(run.screen, 3, static_cast<int>(kListPrompt.size())), 13);
  EXPECT_EQ(LineText(run.screen, 4), "");
  EXPECT_EQ(LineText(run.screen, 7),
            std::string("Protcol File: PROT_") + c.letter + ".DAT with 1 entries.");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ProteditListPrompt,
    ::testing::Values(PromptCase{"LowerR", "r", 'R'}, PromptCase{"LowerU", "u", 'U'},
                      PromptCase{"UpperD", "D", 'D'},
                      PromptCase{"XEnterDigitIgnored", "X\r5\x01s", 'S'},
                      // Up gives 0 and 72 ('H'): both ignored.
                      PromptCase{"ArrowIgnored", "\x1b[Au", 'U'},
                      // An extended key is one key, ignored whole: Delete's
                      // scan code 83 is no S, Insert's 82 no R, F10's 68 no D.
                      PromptCase{"DeleteIgnoredThenR", "\x1b[3~r", 'R'},
                      PromptCase{"InsertAndF10Ignored", "\x1b[2~\x1b[21~u", 'U'}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ProteditListPromptEsc, WritesTerminatedAndEndsWithStatusOne) {
  TempDir dir;
  const RunResult run = RunProtedit(dir.path, "x\x1b");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(LineText(run.screen, 3), std::string(kListPrompt).substr(0, kListPrompt.size() - 1));
  EXPECT_EQ(LineText(run.screen, 4), "Terminated...");
  EXPECT_EQ(ColourRow(run.screen, 4), Repeat("d", 13));
  EXPECT_EQ(run.text.find("Protcol"), std::string::npos);
  for (const char* name : kFiles) {
    EXPECT_EQ(ReadEntries(PathIn(dir.path, name)), std::vector<Entry>{DefaultEntry()}) << name;
  }
}

TEST(ProteditStartUpFailure, ReadOnlyListFileEndsBeforeTheBannerAndOthersKeepTheirContent) {
  TempDir dir;
  TempDir program_dir;
  const std::string kept = RecordsBytes(NumberedEntries(2));
  // PROT_U.DAT is the first file tried: the files after it are still made.
  WriteFileBytes(PathIn(dir.path, "PROT_U.DAT"), kept);
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), kept);
  ASSERT_EQ(chmod(PathIn(dir.path, "PROT_U.DAT").c_str(), 0444), 0);
  PtyOptions options;
  if (geteuid() == 0) {  // root may write anything: run as an ordinary user
    options.uid = 65534;
    options.argv = {CopyProgramInto(PROTEDIT_PATH, program_dir.path)};
  }
  const RunResult run = RunProtedit(dir.path, "s", options);
  // The create failed, so the write and close after it fail with 103.
  EXPECT_EQ(run.exit_code, 103);
  EXPECT_TRUE(IsFailureReport(LineText(run.screen, 0), 103)) << run.text;
  EXPECT_EQ(run.text.find("Vantorel"), std::string::npos);
  EXPECT_EQ(run.child.stderr_text,
            "protedit: cannot open PROT_U.DAT for writing: Permission denied\n");
  EXPECT_EQ(ReadFileBytes(PathIn(dir.path, "PROT_U.DAT")), kept);
  EXPECT_EQ(ReadFileBytes(PathIn(dir.path, "PROT_S.DAT")), kept);
  EXPECT_EQ(ReadEntries(PathIn(dir.path, "PROT_D.DAT")), std::vector<Entry>{DefaultEntry()});
  EXPECT_EQ(ReadEntries(PathIn(dir.path, "PROT_R.DAT")), std::vector<Entry>{DefaultEntry()});
}

TEST(ProteditStartUpFailure, FullDiskWhileCreatingEndsWith101BeforeTheBanner) {
  TempDir dir;
  PtyOptions options;
  options.file_size_limit = 50;  // each create works, each write stops short
  const RunResult run = RunProtedit(dir.path, "s", options);
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_TRUE(IsFailureReport(LineText(run.screen, 0), 101)) << run.text;
  EXPECT_EQ(run.text.find("Vantorel"), std::string::npos);
  // Every file was tried, and none got a name half-written: a later start
  // still finds them missing and writes the default entry.
  for (const char* name : kFiles) {
    EXPECT_NE(run.child.stderr_text.find(std::string("cannot write ") + name), std::string::npos)
        << run.child.stderr_text;
  }
  EXPECT_EQ(FileNames(dir.path), std::vector<std::string>{});
}

// As an ordinary user in a folder that refuses new files: one line for
// each list that could not be made, naming the folder.
TEST(ProteditStartUpFailure, UnwritableFolderNamesEveryListOnStandardError) {
  TempDir dir;
  TempDir program_dir;
  PtyOptions options;
  if (geteuid() == 0) {
    options.uid = 65534;
    options.argv = {CopyProgramInto(PROTEDIT_PATH, program_dir.path)};
  }
  ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
  const RunResult run = RunProtedit(dir.path, "s", options);
  chmod(dir.path.c_str(), 0777);
  EXPECT_EQ(run.exit_code, 103);
  std::string expected;
  for (const char* name : {"PROT_U.DAT", "PROT_D.DAT", "PROT_R.DAT", "PROT_S.DAT"}) {
    expected += std::string("protedit: cannot create ") + name + " in folder " + dir.path +
                ": Permission denied\n";
  }
  EXPECT_EQ(run.child.stderr_text, expected);
  EXPECT_EQ(FileNames(dir.path), std::vector<std::string>{});
}

// A board file that is no regular file is refused at start, unchanged.
TEST(ProteditStartUpFailure, ANameThatIsNoRegularFileIsRefusedWithFive) {
  TempDir dir;
  ASSERT_EQ(mkfifo(PathIn(dir.path, "PROT_D.DAT").c_str(), 0666), 0);
  ASSERT_EQ(symlink("../made", PathIn(dir.path, "PROT_R.DAT").c_str()), 0);
  const RunResult run = RunProtedit(dir.path, "s");
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.child.stderr_text,
            "protedit: PROT_D.DAT is not a regular file (FIFO)\n"
            "protedit: PROT_R.DAT is not a regular file (dangling symbolic link)\n");
  EXPECT_FALSE(FileExists(dir.path + "/../made"));
  EXPECT_EQ(ReadEntries(PathIn(dir.path, "PROT_S.DAT")), std::vector<Entry>{DefaultEntry()});
}

TEST(ProteditStartUpFailure, IncompleteLastRecordEndsWith100) {
  TempDir dir;
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes(NumberedEntries(2)) + "short");
  const RunResult run = RunProtedit(dir.path, "s");
  EXPECT_EQ(run.exit_code, 100);
  EXPECT_EQ(LineText(run.screen, 3), std::string(kListPrompt) + "S");
  EXPECT_TRUE(IsFailureReport(LineText(run.screen, 4), 100)) << run.text;
  EXPECT_EQ(run.text.find("Protcol"), std::string::npos);
}

// Keyboard input that ends at the list prompt or at the command menu of a
// colour terminal: "^C", status 255, and the attributes reset after it, so
// the shell's prompt is not left in the menu's colour.
TEST(ProteditStartUpFailure, EndOfKeyboardInputEndsAsCtrlC) {
  for (const char* keys : {"", "s"}) {
    SCOPED_TRACE(keys);
    TempDir dir;
    PtyOptions options;
    options.argv = {"/bin/sh", "-c", Cat("printf '", keys, "' | exec ", PROTEDIT_PATH)};
    const RunResult run = RunProtedit(dir.path, std::vector<Step>{}, options);
    EXPECT_EQ(run.exit_code, 255);
    const std::string& out = run.child.output;
    const std::size_t interrupted = out.rfind("^C");
    ASSERT_NE(interrupted, std::string::npos) << run.text;
    EXPECT_GE(FindLine(run.screen, Cat(keys[0] == '\0' ? kListPrompt : kMenu, "^C")), 0)
        << run.text;
    const std::string after = out.substr(interrupted);
    const std::size_t reset = after.rfind("\x1b[m");
    ASSERT_NE(reset, std::string::npos) << "no sgr0 after the ^C";
    EXPECT_EQ(after.find("\x1b[3", reset), std::string::npos) << "a colour set after the reset";
  }
}

}  // namespace
}  // namespace vt::test
