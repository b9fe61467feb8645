// The command loop, Save and Quit, and the ways a run can end early.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "protedit_session.h"

namespace vt::test {
namespace {

const std::string kStatus1 = "Protcol File: PROT_S.DAT with 1 entries.";

// Counts rows, not occurrences: the search resumes one row below each hit, so a row holding the
// text twice counts once. Resuming on the same row would find it again without end.
int CountLines(const Screen& screen, std::string_view text) {
  int n = 0;
  for (int row = FindLine(screen, text); row >= 0; row = FindLine(screen, text, row + 1)) ++n;
  return n;
}

// key holds the bytes the terminal sends, which may be a whole escape sequence; echo is what the
// screen then shows behind the menu.
struct UnknownKeyCase {
  const char* name;
  const char* key;
  const char* echo;
};

void PrintTo(const UnknownKeyCase& c, std::ostream* os) { *os << c.name; }

class ProteditUnknownKey : public ::testing::TestWithParam<UnknownKeyCase> {};

TEST_P(ProteditUnknownKey, IsEchoedAndRefusedOnceAndRunsNoCommand) {
  TempDir dir;
  // The file has to exist before the run so that its inode can be compared afterwards.
  WriteDefaultFiles(dir.path);
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  const RunResult run = RunProtedit(dir.path, std::string("s") + GetParam().key + "Q");
  EXPECT_EQ(run.exit_code, 0);
  // Lines are compared without trailing spaces: an echoed 0 is one.
  std::string echoed = Cat(kMenu, GetParam().echo);
  // The menu text itself ends in a space, so for an extended key this strips both that space and
  // the echoed one.
  echoed.erase(echoed.find_last_not_of(' ') + 1);
  const int menu = FindLine(run.screen, "[D]elete:");
  ASSERT_GE(menu, 0) << run.text;
  EXPECT_EQ(LineText(run.screen, menu), echoed);
  EXPECT_EQ(LineText(run.screen, menu + 1), "That's not an option!");
  EXPECT_EQ(ColourRow(run.screen, menu + 1), Repeat("d", 21));
  // The next status line comes in the colour the refusal left.
  EXPECT_EQ(LineText(run.screen, menu + 2), kStatus1);
  EXPECT_EQ(ColourAt(run.screen, menu + 2, 0), 13);
  // The next key read is the Q typed after it: nothing was saved, asked or
  // quit in between.
  EXPECT_EQ(LineText(run.screen, menu + 4), std::string(kMenu) + "Q");
  // A scan code that leaked through as a key without a command, such as the H of Up, would add a
  // second refusal here.
  EXPECT_EQ(CountLines(run.screen, "That's not an option!"), 1);
  // F10 would get here if its scan code, D, were taken as the Delete command.
  EXPECT_EQ(run.text.find("Delete which"), std::string::npos);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // A normal save puts a new file in place of the old one, so the inode changes even when the
  // contents are the same. Comparing bytes would miss such a save.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the list was saved";
}

// An extended key is one key: its 0 is echoed (as a space) and refused, and
// its scan code, a letter (Delete 83 S, F10 68 D, Page Down 81 Q), is dropped.
INSTANTIATE_TEST_SUITE_P(Keys, ProteditUnknownKey,
                         ::testing::Values(UnknownKeyCase{"Letter", "x", "X"},
                                           UnknownKeyCase{"Digit", "7", "7"},
                                           UnknownKeyCase{"Esc", "\x1b", "\u2190"},
                                           UnknownKeyCase{"CtrlA", "\x01", "\u263a"},
                                           UnknownKeyCase{"Delete", "\x1b[3~", " "},
                                           UnknownKeyCase{"F10", "\x1b[21~", " "},
                                           UnknownKeyCase{"PageDown", "\x1b[6~", " "},
                                           UnknownKeyCase{"Up", "\x1bOA", " "}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ProteditCommandLoop, StatusLineTakesTheColourTheLastCommandLeft) {
  TempDir dir;
  // After s come five commands, S, L, l, x and Q, and a status line is written before each of
  // them. That gives the five colours expected below.
  const RunResult run = RunProtedit(dir.path, "sSLlxQ");
  EXPECT_EQ(run.exit_code, 0);
  std::vector<int> colours;
  for (int row = FindLine(run.screen, kStatus1); row >= 0;
       row = FindLine(run.screen, kStatus1, row + 1)) {
    colours.push_back(ColourAt(run.screen, row, 0));
  }
  // First pass white, after Save magenta, after List white (twice), after a
  // refused key magenta.
  EXPECT_EQ(colours, (std::vector<int>{15, 13, 15, 15, 13}));
  // Save writes nothing: the status line follows the echoed S directly.
  EXPECT_EQ(LineAfter(run.screen, std::string(kMenu) + "S"), kStatus1);
}

// Quitting after different edits and answers, starting from the default list.
struct QuitCase {
  // When asks is false, answer is not looked at. The keys must carry the run to its end, so they
  // include the reply to "Save Changes?" where that question comes.
  const char* name;
  const char* keys;                // after "s"
  bool asks;                       // "Save Changes?" is asked
  const char* answer;              // the word written after it
  std::vector<std::string> saved;  // the descriptions the file holds afterwards
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class ProteditQuit : public ::testing::TestWithParam<QuitCase> {};

TEST_P(ProteditQuit, AsksOnlyAfterAChangeAndSavesOnlyOnYes) {
  const QuitCase& c = GetParam();
  TempDir dir;
  WriteDefaultFiles(dir.path);
  const RunResult run = RunProtedit(dir.path, std::string("s") + c.keys);
  EXPECT_EQ(run.exit_code, 0) << run.text;
  const int done = FindLine(run.screen, "Protocol Editor Complete...");
  // The two rows above the closing line are read below, so it has to be at least the third row on
  // the screen.
  ASSERT_GE(done, 2) << run.text;
  EXPECT_EQ(LineText(run.screen, done - 1), "");
  if (c.asks) {
    EXPECT_EQ(LineText(run.screen, done - 2), std::string("Save Changes? ") + c.answer);
    // The question's 14 cells, its trailing space included, are in colour 4, and the answer's in
    // light cyan: three cells for Yes, two for No.
    EXPECT_EQ(ColourRow(run.screen, done - 2),
              Repeat("4", 14) + Repeat("b", static_cast<int>(std::string(c.answer).size())));
    // The closing line takes over the light cyan of the answer. Without a question it is in colour
    // 3, as the other branch checks.
    EXPECT_EQ(ColourAt(run.screen, done, 0), 11);
  } else {
    EXPECT_EQ(run.text.find("Save Changes?"), std::string::npos);
    EXPECT_EQ(LineText(run.screen, done - 2), std::string(kMenu) + "Q");
    EXPECT_EQ(ColourAt(run.screen, done, 0), 3);
  }
  std::vector<std::string> saved;
  // The descriptions come from the file, not the screen, so an edit that was shown but not saved
  // does not count.
  for (const Entry& e : ReadEntries(PathIn(dir.path, "PROT_S.DAT"))) saved.push_back(e.description);
  EXPECT_EQ(saved, c.saved);
}

const char kChange[] = "C1\rDNew\r";
// An empty answer to a change stores "Undefined" and so counts as a change, while a declined or
// out-of-range deletion does not. Of the replies tried, y and Y save; Enter, Esc, an extended key
// and other letters mean No. In SavedThenNo the file keeps "New", because No skips a further save
// but does not take back the earlier one.
INSTANTIATE_TEST_SUITE_P(
    Answers, ProteditQuit,
    ::testing::Values(
        QuitCase{"NothingDone", "Q", false, "", {"DSZ External Zmodem"}},
        QuitCase{"ListChangesNothing", "LQ", false, "", {"DSZ External Zmodem"}},
        QuitCase{"DeclinedDeletion", "D1\rnQ", false, "", {"DSZ External Zmodem"}},
        QuitCase{"DeletionOutOfRange", "D2\rQ", false, "", {"DSZ External Zmodem"}},
        QuitCase{"EnterAtChangeOption", "C1\r\rQ", false, "", {"DSZ External Zmodem"}},
        QuitCase{"AddThenNo", "Ax\rd\rp\rc\rQn", true, "No", {"DSZ External Zmodem"}},
        QuitCase{"AddThenYes", "Ax\rd\rp\rc\rQy", true, "Yes", {"DSZ External Zmodem", "d"}},
        QuitCase{"DeleteThenNo", "D1\ryQn", true, "No", {"DSZ External Zmodem"}},
        QuitCase{"DeleteThenYes", "D1\ryQy", true, "Yes", {}},
        QuitCase{"EmptyChangeAnswerThenNo", "C1\rD\rQn", true, "No", {"DSZ External Zmodem"}},
        QuitCase{"EmptyChangeAnswerThenYes", "C1\rD\rQy", true, "Yes", {"Undefined"}},
        QuitCase{"UpperY", "C1\rDNew\rQY", true, "Yes", {"New"}},
        QuitCase{"LowerY", "C1\rDNew\rQy", true, "Yes", {"New"}},
        QuitCase{"N", "C1\rDNew\rQN", true, "No", {"DSZ External Zmodem"}},
        QuitCase{"Enter", "C1\rDNew\rQ\r", true, "No", {"DSZ External Zmodem"}},
        QuitCase{"Esc", "C1\rDNew\rQ\x1bx", true, "No", {"DSZ External Zmodem"}},
        QuitCase{"OtherKey", "C1\rDNew\rQx", true, "No", {"DSZ External Zmodem"}},
        QuitCase{"ExtendedKey", "C1\rDNew\rQ\x1b[5~", true, "No", {"DSZ External Zmodem"}},
        // Saving does not clear the flag: the question still comes.
        QuitCase{"SavedThenNo", "C1\rDNew\rSQn", true, "No", {"New"}},
        QuitCase{"SavedThenChangedThenYes", "C1\rDNew\rSC1\rDNewer\rQy", true, "Yes", {"Newer"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ProteditSave, WritesEveryEntryInOrderAndKeepsThePermissionBits) {
  TempDir dir;
  WriteDefaultFiles(dir.path);
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  // Replaces the default list, so that the order of several entries can be checked and the added
  // one has to come last.
  WriteFileBytes(path, RecordsBytes(NumberedEntries(3)));
  // A save that creates a new file under the old name must carry these bits over, or the file
  // would end up with the mode of a freshly created one.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const RunResult run = RunProtedit(dir.path, "sAq\rFour\rF.EXE\r-f\rSQn");
  EXPECT_EQ(run.exit_code, 0);
  std::vector<Entry> expected = NumberedEntries(3);
  expected.push_back({"Q", "Four", "F.EXE", " -f"});
  // A record takes 107 bytes whatever the length of its texts, so three old entries and one new
  // one make 428.
  EXPECT_EQ(ReadFileBytes(path).size(), 4u * 107);
  EXPECT_EQ(ReadEntries(path), expected);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The exact list of names also shows that the save left no temporary file behind.
  EXPECT_EQ(FileNames(dir.path),
            (std::vector<std::string>{"PROT_D.DAT", "PROT_R.DAT", "PROT_S.DAT", "PROT_U.DAT"}));
}

// A missing list is filled with the default entry, but an existing empty one must stay empty. The
// first run starts without a file, deletes the default entry and saves. The second run must then
// report 0 entries and leave the file at zero bytes.
TEST(ProteditSave, AnEmptyListLeavesAnEmptyFileThatTheNextStartKeeps) {
  TempDir dir;
  const RunResult first = RunProtedit(dir.path, "sD1\rySQn");
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(PathIn(dir.path, "PROT_S.DAT")), "");
  const RunResult second = RunProtedit(dir.path, "sQ");
  EXPECT_NE(FindLine(second.screen, "Protcol File: PROT_S.DAT with 0 entries."), -1) << second.text;
  EXPECT_EQ(ReadFileBytes(PathIn(dir.path, "PROT_S.DAT")), "");
}

// A full disk during a save, from the S command and from the yes answer at
// quitting: the report comes right after the line that started the save.
struct FullDiskCase {
  // keys must bring the default list of one entry to three and then start the save, since the size
  // limit is chosen to stop a file of three records.
  const char* name;
  const char* keys;         // after "s"; the list grows to three entries
  std::string before_line;  // the line written just before the report
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class ProteditSaveFailure : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(ProteditSaveFailure, FullDiskEndsWith101AndLeavesTheOldFileAndNoTemporaryFile) {
  const FullDiskCase& c = GetParam();
  TempDir dir;
  WriteDefaultFiles(dir.path);
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  const std::string before = ReadFileBytes(path);
  PtyOptions options;
  // One record is 107 bytes and three are 321, so writing fails partway through the new list.
  options.file_size_limit = 150;  // room for one record, not for three
  const RunResult run = RunProtedit(dir.path, std::string("s") + c.keys, options);
  EXPECT_EQ(run.exit_code, 101);
  const int failed = FindFailureReport(run.screen, 101);
  // The row above the report is read next, so the report cannot be on the first row.
  ASSERT_GE(failed, 1) << run.text;
  EXPECT_EQ(LineText(run.screen, failed - 1), c.before_line);
  EXPECT_EQ(LineText(run.screen, failed + 1), "");
  EXPECT_EQ(run.text.find("Protocol Editor Complete..."), std::string::npos);
  // The old bytes survive because the new list is written to another file first. Truncating
  // PROT_S.DAT and writing into it would have lost the entry at this point.
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(FileNames(dir.path),
            (std::vector<std::string>{"PROT_D.DAT", "PROT_R.DAT", "PROT_S.DAT", "PROT_U.DAT"}));
}

// Both cases add entries a and b to the default one. In SaveCommand the failed S already ends the
// run, so the Qn after it is not acted on. SaveChangesYes reaches the same failure through the y
// at quitting.
INSTANTIATE_TEST_SUITE_P(
    Paths, ProteditSaveFailure,
    ::testing::Values(FullDiskCase{"SaveCommand", "Aa\rA\rA\rA\rAb\rB\rB\rB\rSQn",
                                   std::string(kMenu) + "S"},
                      FullDiskCase{"SaveChangesYes", "Aa\rA\rA\rA\rAb\rB\rB\rB\rC1\rDNew\rQy",
                                   "Save Changes? Yes"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ProteditSaveInPlace, UnwritableDirectoryFallsBackToRewritingTheFileInPlace) {
  TempDir dir;
  TempDir program_dir;
  WriteDefaultFiles(dir.path);
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  for (const std::string& name : FileNames(dir.path)) {
    // The files are writable by anyone, so the folder's mode is the one thing standing in the way
    // of a normal save. It also lets the other user of the root case rewrite a file it does not
    // own.
    ASSERT_EQ(chmod(PathIn(dir.path, name).c_str(), 0666), 0);
  }
  PtyOptions options;
  if (geteuid() == 0) {  // root may write anything: run as an ordinary user
    options.uid = 65534;
    // The copy lies in a folder of its own, so it adds no name to the folder under test and is not
    // affected by that folder's mode.
    options.argv = {CopyProgramInto(PROTEDIT_PATH, program_dir.path)};
  }
  // This has to come after the files are set up: once the folder is read-only, an ordinary user
  // can create nothing in it.
  ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
  const RunResult run = RunProtedit(dir.path, "sAn\rNew\rN.EXE\r-n\rSQn", options);
  // Makes the folder writable again so that its files can be removed. It comes before the checks,
  // so an ASSERT that returns early cannot skip it.
  chmod(dir.path.c_str(), 0777);
  EXPECT_EQ(run.exit_code, 0) << run.text << run.child.stderr_text;
  // The fallback counts as a successful save: the exit status stays 0 and the notice goes to
  // stderr, not to the screen.
  EXPECT_EQ(run.child.stderr_text,
            "protedit: PROT_S.DAT was rewritten in place: its folder refuses new files\n");
  EXPECT_EQ(ReadEntries(path), (std::vector<Entry>{DefaultEntry(), {"N", "New", "N.EXE", " -n"}}));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
}

// A file that became read-only while the list was open: it can be neither
// replaced nor rewritten, so the save ends with 5 and the file as it was.
TEST(ProteditSaveFailure, ListMadeReadOnlyWhileOpenEndsWithFiveAndKeepsTheFile) {
  TempDir dir;
  TempDir program_dir;
  WriteDefaultFiles(dir.path);
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  // Two entries differ from the default list, so restoring the default by mistake would not pass
  // for keeping the file.
  WriteFileBytes(path, RecordsBytes(NumberedEntries(2)));
  const std::string before = ReadFileBytes(path);
  for (const std::string& name : FileNames(dir.path)) {
    // The list must be writable when the program starts, because the case is about a file that
    // changes its mode later.
    ASSERT_EQ(chmod(PathIn(dir.path, name).c_str(), 0666), 0);
  }
  PtyOptions options;
  // Mode 0444 stops even the file's owner from opening it for writing, but not root. Without the
  // change of user, the save would succeed under root.
  if (geteuid() == 0) {  // root may write anything: run as an ordinary user
    options.uid = 65534;
    options.argv = {CopyProgramInto(PROTEDIT_PATH, program_dir.path)};
  }
  // Waiting for the menu makes sure the list has been loaded before the file becomes read-only.
  // The S then meets the new mode when it tries to open the file for writing.
  const RunResult run = RunProtedit(
      dir.path, {{" Batch Down: ", "s"}, {"elete: ", "S", [&] { chmod(path.c_str(), 0444); }}},
      options);
  EXPECT_EQ(run.exit_code, 5) << run.text;
  // The failure is told twice: as a report with the status on the screen, and as a message with
  // the system's reason on stderr.
  EXPECT_NE(FindFailureReport(run.screen, 5), -1) << run.text;
  EXPECT_EQ(run.child.stderr_text,
            "protedit: cannot open PROT_S.DAT for writing: Permission denied\n");
  EXPECT_EQ(ReadFileBytes(path), before);
}

// Ctrl-C ends the run at once, with status 255, saving nothing.
struct CtrlCCase {
  // Steps are used instead of one string of keys so that Ctrl-C is held back until the prompt the
  // case is about has appeared.
  const char* name;
  std::vector<Step> steps;  // the last one types Ctrl-C
};

void PrintTo(const CtrlCCase& c, std::ostream* os) { *os << c.name; }

class ProteditCtrlC : public ::testing::TestWithParam<CtrlCCase> {};

TEST_P(ProteditCtrlC, EndsWith255AndSavesNothing) {
  TempDir dir;
  WriteDefaultFiles(dir.path);
  const std::string before = ReadFileBytes(PathIn(dir.path, "PROT_S.DAT"));
  // The default file is in place beforehand, so any write during the run, even of a list with one
  // changed entry, shows up in the comparison of bytes below.
  const RunResult run = RunProtedit(dir.path, GetParam().steps);
  EXPECT_EQ(run.exit_code, 255) << run.text;
  EXPECT_NE(run.text.find("^C"), std::string::npos) << run.text;
  EXPECT_EQ(run.text.find("Protocol Editor Complete..."), std::string::npos);
  EXPECT_EQ(ReadFileBytes(PathIn(dir.path, "PROT_S.DAT")), before);
  // Four is the number of default files, so a fifth would be a temporary file left by the
  // interrupted run.
  EXPECT_EQ(FileNames(dir.path).size(), 4u);
}

// The places differ in what is pending: a finished change not yet saved, an entry with one of its
// questions answered, and the save question itself. At that question Ctrl-C must end the run and
// not pass for a yes or a no. The menu prompt is waited for twice in the first and last case, and
// the second time it has to be the menu written after the change.
INSTANTIATE_TEST_SUITE_P(Places, ProteditCtrlC,
                         ::testing::Values(CtrlCCase{"AtTheMenuAfterAChange",
                                                     {{" Batch Down: ", "s"},
                                                      {"elete: ", "C"},
                                                      {"[#]: ", "1\r"},
                                                      {"CR/Quit]: ", "D"},
                                                      {"Description]: ", "New\r"},
                                                      {"elete: ", "\x03"}}},
                                           CtrlCCase{"InsideAnAddQuestion",
                                                     {{" Batch Down: ", "s"},
                                                      {"elete: ", "A"},
                                                      {" protocol.", "x\r"},
                                                      {"description of the", "\x03"}}},
                                           CtrlCCase{"AtSaveChanges",
                                                     {{" Batch Down: ", "s"},
                                                      {"elete: ", "C"},
                                                      {"[#]: ", "1\r"},
                                                      {"CR/Quit]: ", "P"},
                                                      {"Program Name]: ", "X.COM\r"},
                                                      {"elete: ", "Q"},
                                                      {"Save Changes? ", "\x03"}}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vt::test
