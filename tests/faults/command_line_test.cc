// The three programs' command lines: --help, -h and --version answer on
// standard output and touch neither the terminal's modes nor the folder; a
// bad option or an operand is a usage error (status 2, a line naming it and
// the usage line on standard error), except for space, whose bad argument
// still gives its own usage line and status 0.
#include <termios.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "board_files.h"
#include "pty_harness.h"
#include "test_files.h"

namespace vt::test {
namespace {

// Runs a table of command lines through one parameterised test. Each row names a program, its
// arguments and the kind of answer wanted; the test turns the program into a path, a name and a
// usage line, starts it on a pseudo-terminal in a fresh folder, and waits for its exit. A switch
// on the kind then checks status, standard output and standard error. After the switch, the same
// two checks run for all rows: the terminal's modes and the folder's snapshot must be as they were
// before the start.
enum class Program { kProtedit, kSpace, kUserconv };

std::string PathOf(Program p) {
  switch (p) {
    case Program::kProtedit: return ProteditPath();
    case Program::kSpace: return SpacePath();
    case Program::kUserconv: return UserconvPath();
  }
  // Reached only by a value outside the enumerators. As the switch has no default, a compiler can
  // warn when a program is added to the enum without a case here.
  return "";
}

// The name as the programs print it: it is built into the expected start of the help text, its
// closing "man" line and the whole version line, so its spelling and lower case matter.
std::string NameOf(Program p) {
  switch (p) {
    case Program::kProtedit: return "protedit";
    case Program::kSpace: return "space";
    case Program::kUserconv: return "userconv";
  }
  return "";
}

// Compared character for character with the last line on standard error, so a change to a
// program's options has to be made here too. Whatever is neither protedit nor userconv falls
// through to the line for space, which a row needs when its --charset is at fault.
std::string UsageOf(Program p) {
  if (p == Program::kProtedit) {
    return "Usage: protedit [--charset=NAME] [--help | --version | --export LIST | --import LIST "
           "[FILE] | --check LIST... | --preview [--port=N] [--speed=N] [--file=NAME] LIST...]";
  }
  if (p == Program::kUserconv) {
    return "Usage: userconv [--help | --version | --check] [--force] [--charset=NAME]";
  }
  return "Usage: space [--charset=NAME] [--json] [PAUSE | --help | --version]";
}

// The kind belongs to the row, not to the program: space has rows of both usage kinds. A bad
// --charset ahead of the pause gives kUsageError, as in "--charset=cp850 5", while an unknown word
// such as "--dry-run" gives kSpaceUsage.
enum class Expect {
  kHelp,        // the help text on standard output, status 0
  kVersion,     // "name VERSION" on standard output, status 0
  kUsageError,  // stderr: the given line and the usage line, status 2
  kSpaceUsage,  // space's own usage line on standard output, status 0
};

// One row of the table. The name becomes the last part of the test's name, so googletest needs it
// to be unique in the table and made of letters, digits or underscores. The args leave out the
// program's path, which the test puts in front.
struct CommandLineCase {
  const char* name;
  Program program;
  std::vector<std::string> args;
  Expect expect;
  // Written without its line end, which the test adds. Rows of the other kinds leave it empty, and
  // it is not read for them.
  std::string error_line;  // for kUsageError
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandLineCase. Without it a failed row would be shown as a dump of the struct's bytes instead
// of its name.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

// A terminal normally writes "\n" as "\r\n", so output taken from it is stripped before it is
// compared with plain text. Standard error is compared as it came, without this step.
std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

// The folder holds USERS and nothing else: a protedit that started would
// create the four lists, a userconv that started would write USERSNEW.
TEST_P(CommandLineTest, AnswersWithoutTouchingTerminalOrFolder) {
  const CommandLineCase& c = GetParam();
  const std::string name = NameOf(c.program);
  TempDir dir;
  WriteUsers(dir.path, 3);
  // Taken after USERS is written and before the program starts: any earlier and USERS itself would
  // count as a change, any later and a file the program made could slip into the picture of the
  // untouched folder.
  const FolderSnapshot before = Snapshot(dir.path);

  PtyOptions options;
  options.argv = {PathOf(c.program)};
  // The order of the arguments is kept because it decides some answers: protedit gives its help
  // for "foo --help", but a usage error for "--dry-run --help", where the bad option comes first.
  options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
  options.cwd = dir.path;
  PtyChild child;
  ASSERT_TRUE(StartInPty(child, options));
  // A program that took the arguments for a normal start could sit waiting for a key; the limit
  // turns that into a failure. Both steps are assertions because the status and texts read below
  // mean nothing until the child has ended.
  ASSERT_TRUE(WaitForExit(child, 5000)) << child.output;

  const std::string out = WithoutCarriageReturns(child.output);
  // Looks at the raw output and holds for all four kinds: neither an answer nor a refusal may
  // clear the screen, move the cursor or set a colour.
  EXPECT_EQ(child.output.find('\x1b'), std::string::npos) << "an escape sequence was written";
  switch (c.expect) {
    case Expect::kHelp:
      EXPECT_EQ(child.exit_code, 0);
      // Only the start, one option and the manual line are checked, so the rest of the help text
      // can be reworded without touching this test.
      EXPECT_TRUE(out.starts_with("Usage: " + name + " [")) << out;
      EXPECT_NE(out.find("--version"), std::string::npos) << out;
      EXPECT_NE(out.find("man " + name + "\n"), std::string::npos) << out;
      EXPECT_EQ(child.stderr_text, "");
      break;
    case Expect::kVersion:
      EXPECT_EQ(child.exit_code, 0);
      // The adjacent literals around VT_PACKAGE_VERSION are joined by the compiler before the + is
      // applied, so the macro has to be a string literal. The comparison is of the whole output:
      // one extra line fails it.
      EXPECT_EQ(out, name + " " VT_PACKAGE_VERSION "\n");
      EXPECT_EQ(child.stderr_text, "");
      break;
    case Expect::kUsageError:
      EXPECT_EQ(child.exit_code, 2);
      EXPECT_EQ(out, "");
      // The whole of standard error has to be these two lines in this order, so a second complaint
      // about a later argument would fail as well.
      EXPECT_EQ(child.stderr_text, c.error_line + "\n" + UsageOf(c.program) + "\n");
      break;
    case Expect::kSpaceUsage:
      EXPECT_EQ(child.exit_code, 0);
      // The blank line before and after is part of the expected text. This is not the line from
      // UsageOf, which space gives on standard error for a bad --charset.
      EXPECT_EQ(out, "\nSpace [Pause time in seconds]\n\n");
      EXPECT_EQ(child.stderr_text, "");
      break;
  }

  // Reached by all kinds, as each break leaves only the switch. It is asked after the exit, so it
  // speaks of the modes the program left behind.
  EXPECT_EQ(ModesChangedFromFresh(child), "");
  // The snapshot maps each file name to a length and a hash, so a new file, a missing one and
  // changed bytes in USERS all make the two maps differ.
  EXPECT_EQ(Snapshot(dir.path), before);
}

// Several rows sit on an edge. 4294967296 is one more than the largest --port accepted, and
// "+9600" is refused for its sign although the number is in range. In --file, the bytes 0x1b and
// 0x82 lie outside 32 to 126 and come back as '?', so the message cannot pass an escape on to the
// terminal. "UTF-8" is refused where "utf-8" is a known name. For space, --help counts at the
// front or after --charset, but neither after "x" nor shortened to "--he".
INSTANTIATE_TEST_SUITE_P(
    ThreePrograms, CommandLineTest,
    testing::Values(
        CommandLineCase{"ProteditHelp", Program::kProtedit, {"--help"}, Expect::kHelp, ""},
        CommandLineCase{"ProteditShortHelp", Program::kProtedit, {"-h"}, Expect::kHelp, ""},
        CommandLineCase{"ProteditVersion", Program::kProtedit, {"--version"}, Expect::kVersion, ""},
        CommandLineCase{
            "ProteditHelpAfterOperand", Program::kProtedit, {"foo", "--help"}, Expect::kHelp, ""},
        CommandLineCase{"ProteditUnknownOption",
                        Program::kProtedit,
                        {"--dry-run"},
                        Expect::kUsageError,
                        "protedit: unrecognized option '--dry-run'"},
        CommandLineCase{"ProteditUnknownShortOption",
                        Program::kProtedit,
                        {"-x"},
                        Expect::kUsageError,
                        "protedit: invalid option -- 'x'"},
        CommandLineCase{"ProteditUnknownBeforeHelp",
                        Program::kProtedit,
                        {"--dry-run", "--help"},
                        Expect::kUsageError,
                        "protedit: unrecognized option '--dry-run'"},
        CommandLineCase{"ProteditHelpWithValue",
                        Program::kProtedit,
                        {"--help=yes"},
                        Expect::kUsageError,
                        "protedit: option '--help' doesn't allow an argument"},
        CommandLineCase{"ProteditOperand",
                        Program::kProtedit,
                        {"foo"},
                        Expect::kUsageError,
                        "protedit: unexpected argument 'foo'"},
        CommandLineCase{"ProteditExportWithoutList",
                        Program::kProtedit,
                        {"--export"},
                        Expect::kUsageError,
                        "protedit: option '--export' requires an argument"},
        CommandLineCase{"ProteditExportTwoLists",
                        Program::kProtedit,
                        {"--export", "PROT_S.DAT", "PROT_R.DAT"},
                        Expect::kUsageError,
                        "protedit: unexpected argument 'PROT_R.DAT'"},
        CommandLineCase{"ProteditImportTwoFiles",
                        Program::kProtedit,
                        {"--import", "PROT_S.DAT", "a", "b"},
                        Expect::kUsageError,
                        "protedit: unexpected argument 'b'"},
        CommandLineCase{"ProteditExportAndCheck",
                        Program::kProtedit,
                        {"--export", "A", "--check", "B"},
                        Expect::kUsageError,
                        "protedit: only one of --export, --import, --check and --preview may be "
                        "given"},
        CommandLineCase{"ProteditCheckAndPreview",
                        Program::kProtedit,
                        {"--check", "A", "--preview", "B"},
                        Expect::kUsageError,
                        "protedit: only one of --export, --import, --check and --preview may be "
                        "given"},
        CommandLineCase{"ProteditPreviewWithoutList",
                        Program::kProtedit,
                        {"--preview", "--port=2"},
                        Expect::kUsageError,
                        "protedit: --preview takes at least one LIST"},
        CommandLineCase{"ProteditPortWithoutPreview",
                        Program::kProtedit,
                        {"--port=2", "--check", "PROT_S.DAT"},
                        Expect::kUsageError,
                        "protedit: --port, --speed and --file are given with --preview"},
        CommandLineCase{"ProteditFileAlone",
                        Program::kProtedit,
                        {"--file=X.ZIP"},
                        Expect::kUsageError,
                        "protedit: --port, --speed and --file are given with --preview"},
        CommandLineCase{"ProteditPortPastItsRange",
                        Program::kProtedit,
                        {"--preview", "--port=4294967296", "PROT_S.DAT"},
                        Expect::kUsageError,
                        "protedit: --port takes a whole number from 0 to 4294967295, not "
                        "'4294967296'"},
        CommandLineCase{"ProteditSpeedNotAWholeNumber",
                        Program::kProtedit,
                        {"--preview", "--speed", "+9600", "PROT_S.DAT"},
                        Expect::kUsageError,
                        "protedit: --speed takes a whole number from 0 to 4294967295, not '+9600'"},
        CommandLineCase{"ProteditEmptySpeed",
                        Program::kProtedit,
                        {"--preview", "--speed=", "PROT_S.DAT"},
                        Expect::kUsageError,
                        "protedit: --speed takes a whole number from 0 to 4294967295, not ''"},
        CommandLineCase{"ProteditFileWithAnEscape",
                        Program::kProtedit,
                        {"--preview", "--file=A\x1b[2J.ZIP", "PROT_S.DAT"},
                        Expect::kUsageError,
                        "protedit: --file takes a name of the characters 32 to 126, not "
                        "'A?[2J.ZIP'"},
        CommandLineCase{"ProteditFileOfCp437",
                        Program::kProtedit,
                        {"--preview", "--file=CAF\x82.ZIP", "PROT_S.DAT"},
                        Expect::kUsageError,
                        "protedit: --file takes a name of the characters 32 to 126, not "
                        "'CAF?.ZIP'"},
        CommandLineCase{"ProteditHelpAfterExport",
                        Program::kProtedit,
                        {"--export", "A", "--help"},
                        Expect::kHelp,
                        ""},
        CommandLineCase{"ProteditUnknownCharset",
                        Program::kProtedit,
                        {"--charset=koi8-r"},
                        Expect::kUsageError,
                        "protedit: unknown charset 'koi8-r' (utf-8, cp437 or ascii)"},
        CommandLineCase{"ProteditCharsetWithoutName",
                        Program::kProtedit,
                        {"--charset"},
                        Expect::kUsageError,
                        "protedit: option '--charset' requires an argument"},
        CommandLineCase{"ProteditUnknownCharsetBeforeHelp",
                        Program::kProtedit,
                        {"--charset", "UTF-8", "--help"},
                        Expect::kUsageError,
                        "protedit: unknown charset 'UTF-8' (utf-8, cp437 or ascii)"},
        CommandLineCase{"ProteditCharsetThenHelp",
                        Program::kProtedit,
                        {"--charset=ascii", "-h"},
                        Expect::kHelp,
                        ""},
        CommandLineCase{"UserconvUnknownCharset",
                        Program::kUserconv,
                        {"--charset=latin1"},
                        Expect::kUsageError,
                        "userconv: unknown charset 'latin1' (utf-8, cp437 or ascii)"},
        CommandLineCase{"UserconvCharsetThenVersion",
                        Program::kUserconv,
                        {"--charset=cp437", "--version"},
                        Expect::kVersion,
                        ""},
        CommandLineCase{"UserconvHelp", Program::kUserconv, {"--help"}, Expect::kHelp, ""},
        CommandLineCase{"UserconvShortHelp", Program::kUserconv, {"-h"}, Expect::kHelp, ""},
        CommandLineCase{"UserconvVersion", Program::kUserconv, {"--version"}, Expect::kVersion, ""},
        CommandLineCase{"UserconvUnknownOption",
                        Program::kUserconv,
                        {"--dry-run"},
                        Expect::kUsageError,
                        "userconv: unrecognized option '--dry-run'"},
        CommandLineCase{"UserconvOperand",
                        Program::kUserconv,
                        {"USERS"},
                        Expect::kUsageError,
                        "userconv: unexpected argument 'USERS'"},
        CommandLineCase{"SpaceHelp", Program::kSpace, {"--help"}, Expect::kHelp, ""},
        CommandLineCase{"SpaceShortHelp", Program::kSpace, {"-h", "5"}, Expect::kHelp, ""},
        CommandLineCase{"SpaceVersion", Program::kSpace, {"--version"}, Expect::kVersion, ""},
        CommandLineCase{
            "SpaceUnknownOption", Program::kSpace, {"--dry-run"}, Expect::kSpaceUsage, ""},
        CommandLineCase{
            "SpaceHelpNotFirst", Program::kSpace, {"x", "--help"}, Expect::kSpaceUsage, ""},
        CommandLineCase{"SpaceHelpAbbreviated", Program::kSpace, {"--he"}, Expect::kSpaceUsage, ""},
        CommandLineCase{"SpaceUnknownCharset",
                        Program::kSpace,
                        {"--charset=cp850", "5"},
                        Expect::kUsageError,
                        "space: unknown charset 'cp850' (utf-8, cp437 or ascii)"},
        CommandLineCase{"SpaceCharsetWithoutName",
                        Program::kSpace,
                        {"--charset"},
                        Expect::kUsageError,
                        "space: option '--charset' requires an argument"},
        CommandLineCase{"SpaceCharsetThenHelp",
                        Program::kSpace,
                        {"--charset", "ascii", "--help"},
                        Expect::kHelp,
                        ""},
        CommandLineCase{"SpaceCharsetThenUnknownWord",
                        Program::kSpace,
                        {"--charset=cp437", "--dry-run"},
                        Expect::kSpaceUsage,
                        ""},
        CommandLineCase{"SpaceCharsetAfterThePause",
                        Program::kSpace,
                        {"x", "--charset=koi8"},
                        Expect::kSpaceUsage,
                        ""}),
    [](const testing::TestParamInfo<CommandLineCase>& param_info) {
      // Gives tests names instead of numbers, so one row can be picked with a filter that ends in,
      // say, "/SpaceHelp".
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace vt::test
