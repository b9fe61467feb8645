// Another program's list under the editor's open list: renamed into place
// or written into the loaded file. Save asks before it writes over it, and
// a yes at quitting that did not save goes back to the menu.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "protedit_session.h"

namespace vt::test {
namespace {

// The editor adds this entry to the default one before it saves.
const char kAddMine[] = "sAx\rMine\rM.EXE\rm\r";
const std::vector<Entry> kMine = {DefaultEntry(), {"X", "Mine", "M.EXE", " m"}};

std::string Question(const char* what) {
  return Cat("Another program ", what, " PROT_S.DAT since it was loaded. Write over it?");
}

// The colours of a question line and its answer.
std::string QuestionColours(const std::string& question, const std::string& answer) {
  return Repeat("c", static_cast<int>(question.size()) + 1) +
         Repeat("b", static_cast<int>(answer.size()));
}

void WriteThrough(const std::string& path, const std::string& bytes, int flags) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | flags);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// What the other program does to dir's PROT_S.DAT while the editor has it.
void RenameOver(const std::string& dir, const std::vector<Entry>& theirs, bool hard_link) {
  const std::string temp = PathIn(dir, "new.tmp");
  WriteFileBytes(temp, RecordsBytes(theirs));
  if (hard_link) {
    ASSERT_EQ(link(temp.c_str(), PathIn(dir, "OTHER.DAT").c_str()), 0);
  }
  ASSERT_EQ(rename(temp.c_str(), PathIn(dir, "PROT_S.DAT").c_str()), 0);
}

// Written into the same file (cp over it keeps the inode). With same_times,
// a rewrite of the same length whose times are set back as they were, as
// one within a clock tick leaves them.
void RewriteInPlace(const std::string& dir, const std::vector<Entry>& theirs, bool same_times) {
  const std::string path = PathIn(dir, "PROT_S.DAT");
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  WriteThrough(path, RecordsBytes(theirs), O_TRUNC);
  if (same_times) {
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
}

struct AskCase {
  const char* name;
  const char* what;  // "replaced" or "changed"
  std::function<void(const std::string& dir)> other;
  const char* answer;  // typed at the question
  bool ours_written;
  std::vector<Entry> theirs;
};

void PrintTo(const AskCase& c, std::ostream* os) { *os << c.name; }

class ProteditListUnderTheEditor : public ::testing::TestWithParam<AskCase> {};

TEST_P(ProteditListUnderTheEditor, SaveAsksAndWritesOnlyOnYes) {
  const AskCase& c = GetParam();
  TempDir dir;
  WriteDefaultFiles(dir.path);
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  const RunResult run =
      RunProtedit(dir.path, {{" Batch Down: ", kAddMine},
                             {"elete: ", Cat("S", c.answer, "Qn"), [&] { c.other(dir.path); }}});
  EXPECT_EQ(run.exit_code, 0) << run.text;
  const int menu = FindLine(run.screen, Cat(kMenu, "S"));
  ASSERT_GE(menu, 0) << run.text;
  const std::string question = Question(c.what);
  const std::string answer = c.ours_written ? "Yes" : "No";
  EXPECT_EQ(LineText(run.screen, menu + 1), Cat(question, " ", answer));
  EXPECT_EQ(ColourRow(run.screen, menu + 1), QuestionColours(question, answer));
  // The loop goes on, its status line in the colour Save leaves.
  EXPECT_EQ(LineText(run.screen, menu + 2), "Protcol File: PROT_S.DAT with 2 entries.");
  EXPECT_EQ(ColourAt(run.screen, menu + 2, 0), 13);
  EXPECT_EQ(ReadEntries(path), c.ours_written ? kMine : c.theirs);
  // A list with a second hard link is written in place: the link shows it.
  if (FileExists(PathIn(dir.path, "OTHER.DAT"))) {
    EXPECT_EQ(ReadEntries(PathIn(dir.path, "OTHER.DAT")), ReadEntries(path));
  }
}

const std::vector<Entry> kTheirs = NumberedEntries(3);
const std::vector<Entry> kTheirsOfOneEntry = NumberedEntries(1);

INSTANTIATE_TEST_SUITE_P(
    Cases, ProteditListUnderTheEditor,
    ::testing::Values(
        AskCase{"RenamedYes", "replaced",
                [](const std::string& d) { RenameOver(d, kTheirs, false); }, "y", true, kTheirs},
        AskCase{"RenamedNo", "replaced",
                [](const std::string& d) { RenameOver(d, kTheirs, false); }, "n", false, kTheirs},
        AskCase{"RenamedWithAHardLinkYesInPlace", "replaced",
                [](const std::string& d) { RenameOver(d, kTheirs, true); }, "Y", true, kTheirs},
        AskCase{"RenamedEnterIsNo", "replaced",
                [](const std::string& d) { RenameOver(d, kTheirs, false); }, "\r", false, kTheirs},
        AskCase{"ChangedYes", "changed",
                [](const std::string& d) { RewriteInPlace(d, kTheirs, false); }, "y", true,
                kTheirs},
        AskCase{"ChangedNo", "changed",
                [](const std::string& d) { RewriteInPlace(d, kTheirs, false); }, "n", false,
                kTheirs},
        AskCase{"ChangedSameSizeSameTimesNo", "changed",
                [](const std::string& d) { RewriteInPlace(d, kTheirsOfOneEntry, true); }, "n",
                false, kTheirsOfOneEntry}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Neither a change of the file's mode or links nor the editor's own saves
// make Save ask.
TEST(ProteditListUnderTheEditor, ChmodLinkAndOwnSavesAskNothing) {
  TempDir dir;
  WriteDefaultFiles(dir.path);
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  const RunResult run = RunProtedit(
      dir.path, {{" Batch Down: ", kAddMine},
                 {"elete: ", "SSQn", [&] {
                    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
                    ASSERT_EQ(link(path.c_str(), PathIn(dir.path, "COPY.DAT").c_str()), 0);
                  }}});
  EXPECT_EQ(run.exit_code, 0) << run.text;
  EXPECT_EQ(run.text.find("Write over it?"), std::string::npos) << run.text;
  EXPECT_EQ(ReadEntries(path), kMine);
}

// A list that another program removed after the load: Save makes it
// again with the editor's entries, asks nothing and says nothing; a second
// Save then finds its own file.
TEST(ProteditListUnderTheEditor, AListRemovedBeforeSaveIsMadeAgainWithoutAWord) {
  TempDir dir;
  WriteDefaultFiles(dir.path);
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  const RunResult run =
      RunProtedit(dir.path, {{" Batch Down: ", kAddMine},
                             {"elete: ", "SSQn", [&] { ASSERT_EQ(unlink(path.c_str()), 0); }}});
  EXPECT_EQ(run.exit_code, 0) << run.text;
  EXPECT_EQ(run.child.stderr_text, "");
  const int menu = FindLine(run.screen, Cat(kMenu, "S"));
  ASSERT_GE(menu, 0) << run.text;
  for (const int row : {menu + 1, menu + 4}) {
    EXPECT_EQ(LineText(run.screen, row), "Protcol File: PROT_S.DAT with 2 entries.") << run.text;
  }
  EXPECT_EQ(LineText(run.screen, menu + 3), Cat(kMenu, "S"));
  EXPECT_EQ(ReadEntries(path), kMine);
  EXPECT_EQ(FileNames(dir.path),
            (std::vector<std::string>{"PROT_D.DAT", "PROT_R.DAT", "PROT_S.DAT", "PROT_U.DAT"}));
}

// At Quit a yes whose save did not happen goes back to the menu; a no there
// then ends as usual. A yes to writing over ends after the save.
TEST(ProteditListUnderTheEditor, QuitAfterAYesThatDidNotSaveGoesBackToTheMenu) {
  for (const bool write_over : {false, true}) {
    TempDir dir;
    WriteDefaultFiles(dir.path);
    const std::string path = PathIn(dir.path, "PROT_S.DAT");
    const RunResult run =
        RunProtedit(dir.path, {{" Batch Down: ", kAddMine},
                               {"elete: ", "Qy", [&] { RenameOver(dir.path, kTheirs, false); }},
                               {"Write over it? ", write_over ? "y" : "n"},
                               {write_over ? "" : "elete: ", write_over ? "" : "Qn"}});
    EXPECT_EQ(run.exit_code, 0) << run.text;
    const int asked = FindLine(run.screen, "Save Changes? Yes");
    ASSERT_GE(asked, 0) << run.text;
    const std::string question = Question("replaced");
    const std::string answer = write_over ? "Yes" : "No";
    EXPECT_EQ(LineText(run.screen, asked + 1), Cat(question, " ", answer));
    EXPECT_EQ(ColourRow(run.screen, asked + 1), QuestionColours(question, answer));
    if (write_over) {
      EXPECT_EQ(LineText(run.screen, asked + 3), "Protocol Editor Complete...");
      EXPECT_EQ(ReadEntries(path), kMine);
      continue;
    }
    EXPECT_EQ(LineText(run.screen, asked + 2), "Protcol File: PROT_S.DAT with 2 entries.");
    EXPECT_EQ(LineText(run.screen, asked + 4), Cat(kMenu, "Q"));
    EXPECT_EQ(LineText(run.screen, asked + 5), "Save Changes? No");
    EXPECT_EQ(LineText(run.screen, asked + 7), "Protocol Editor Complete...");
    EXPECT_EQ(ReadEntries(path), kTheirs);
  }
}

// An editor with the list open, waiting at the menu.
struct OtherEditor {
  PtyChild child;
  explicit OtherEditor(const std::string& dir) {
    EXPECT_TRUE(StartInPty(child, RunIn(PROTEDIT_PATH, dir)));
    EXPECT_TRUE(WaitForOutput(child, " Batch Down: "));
    TypeKeys(child, "s");
    EXPECT_TRUE(WaitForOutput(child, "elete: "));
  }
};

// Written over, the new file is the editor's, under its lock; when another
// editor holds it, nothing is written.
TEST(ProteditListUnderTheEditor, TheRenamedFileIsWrittenOnlyUnderTheLock) {
  TempDir dir;
  WriteDefaultFiles(dir.path);
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  std::optional<OtherEditor> other;
  std::optional<RunResult> while_held;
  const RunResult run = RunProtedit(
      dir.path, {{" Batch Down: ", kAddMine},
                 {"elete: ", "Sy",
                  [&] {
                    RenameOver(dir.path, kTheirs, false);
                    other.emplace(dir.path);
                  }},
                 {"not saved.", "",
                  [&] {
                    EXPECT_EQ(ReadEntries(path), kTheirs);
                    TypeKeys(other->child, "Q");
                    EXPECT_TRUE(WaitForExit(other->child));
                  }},
                 // Saved again, now the other editor is gone: asked again, as
                 // the name still points at the other file. The list shows
                 // once the save is done.
                 {"", "SyL"},
                 {"Command Line", "Qn", [&] { while_held = RunProtedit(dir.path, "sQ"); }}});
  EXPECT_EQ(run.exit_code, 0) << run.text;
  const std::string refusal = Cat("PROT_S.DAT is open in another protedit (process ",
                                  std::to_string(other->child.pid), "); not saved.");
  const int refused = FindLine(run.screen, refusal);
  ASSERT_GE(refused, 1) << run.text;
  EXPECT_EQ(LineText(run.screen, refused - 1), Cat(Question("replaced"), " Yes"));
  EXPECT_EQ(ColourRow(run.screen, refused), Repeat("c", static_cast<int>(refusal.size())));
  EXPECT_EQ(ColourAt(run.screen, refused + 1, 0), 13);
  EXPECT_EQ(LineText(run.screen, refused + 3), Cat(kMenu, "S"));
  EXPECT_EQ(LineText(run.screen, refused + 4), Cat(Question("replaced"), " Yes"));
  EXPECT_EQ(FindLine(run.screen, "not saved.", refused + 1), -1) << run.text;
  EXPECT_EQ(ReadEntries(path), kMine);
  ASSERT_TRUE(while_held.has_value());
  EXPECT_EQ(while_held->exit_code, 5) << while_held->text;
  EXPECT_EQ(while_held->child.stderr_text,
            Cat("protedit: PROT_S.DAT is open in another protedit (process ",
                std::to_string(run.child.pid), ")\n"));
}

}  // namespace
}  // namespace vt::test
