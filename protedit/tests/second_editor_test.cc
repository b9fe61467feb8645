// One editor per list: a second protedit on a list that is open is refused,
// and readers' record locks are not.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "protedit_session.h"

namespace vt::test {
namespace {

const char* const kListFiles[] = {"PROT_D.DAT", "PROT_R.DAT", "PROT_S.DAT", "PROT_U.DAT"};

// A first editor with the download list open, waiting at the menu.
struct FirstEditor {
  PtyChild child;

  explicit FirstEditor(const std::string& dir) {
    EXPECT_TRUE(StartInPty(child, RunIn(PROTEDIT_PATH, dir)));
    EXPECT_TRUE(WaitForOutput(child, " Batch Down: "));
    TypeKeys(child, "s");
    EXPECT_TRUE(WaitForOutput(child, "elete: "));
  }

  // Q, and the run ends as usual.
  void Quit() {
    TypeKeys(child, "Q");
    EXPECT_TRUE(WaitForExit(child, 20000));  // saves still queued may sync slowly
    EXPECT_EQ(child.exit_code, 0) << child.output;
  }
};

std::string HeldLine(const std::string& name) {
  return Cat("protedit: ", name, " is open in another protedit");
}

// The second editor chose the list (letter) in dir and was refused with 5,
// right after the list prompt, before anything was loaded.
void ExpectRefused(const RunResult& run, const std::string& name, pid_t holder) {
  EXPECT_EQ(run.exit_code, 5) << run.text << run.child.stderr_text;
  const int report = FindFailureReport(run.screen, 5);
  ASSERT_GE(report, 1) << run.text;
  EXPECT_NE(LineText(run.screen, report - 1).find(kListPrompt), std::string::npos);
  EXPECT_EQ(run.text.find("Protcol File:"), std::string::npos);
  const std::string line = holder > 0
                               ? Cat(HeldLine(name), " (process ", std::to_string(holder), ")\n")
                               : HeldLine(name);
  EXPECT_EQ(run.child.stderr_text.substr(0, line.size()), line) << run.child.stderr_text;
}

// How the second editor reaches the first one's download list.
enum class Way { kSameFolder, kSymbolicLinks, kHardLinks, kFolderLink };

struct SecondCase {
  const char* name;
  Way way;
  const char* keys;  // at the list prompt
  bool refused;
};

void PrintTo(const SecondCase& c, std::ostream* os) { *os << c.name; }

class ProteditSecondEditor : public ::testing::TestWithParam<SecondCase> {};

TEST_P(ProteditSecondEditor, IsRefusedOnTheSameListOnly) {
  const SecondCase& c = GetParam();
  TempDir dir;
  TempDir other;
  WriteDefaultFiles(dir.path);
  const std::string before = ReadFileBytes(PathIn(dir.path, "PROT_S.DAT"));
  std::string second_dir = dir.path;
  for (const char* name : kListFiles) {
    const std::string from = PathIn(dir.path, name);
    const std::string to = PathIn(other.path, name);
    if (c.way == Way::kSymbolicLinks) {
      ASSERT_EQ(symlink(from.c_str(), to.c_str()), 0);
    }
    if (c.way == Way::kHardLinks) {
      ASSERT_EQ(link(from.c_str(), to.c_str()), 0);
    }
  }
  if (c.way == Way::kSymbolicLinks || c.way == Way::kHardLinks) second_dir = other.path;
  if (c.way == Way::kFolderLink) {
    second_dir = PathIn(other.path, "board");
    ASSERT_EQ(symlink(dir.path.c_str(), second_dir.c_str()), 0);
  }

  FirstEditor first(dir.path);
  const RunResult second = RunProtedit(second_dir, Cat(c.keys, "Q"));
  if (c.refused) {
    ExpectRefused(second, "PROT_S.DAT", first.child.pid);
  } else {
    EXPECT_EQ(second.exit_code, 0) << second.text << second.child.stderr_text;
  }
  first.Quit();
  EXPECT_EQ(ReadFileBytes(PathIn(dir.path, "PROT_S.DAT")), before);
  EXPECT_EQ(FileNames(dir.path).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ProteditSecondEditor,
    ::testing::Values(SecondCase{"SameFolder", Way::kSameFolder, "s", true},
                      SecondCase{"SymbolicLink", Way::kSymbolicLinks, "s", true},
                      SecondCase{"HardLink", Way::kHardLinks, "s", true},
                      SecondCase{"FolderThroughALink", Way::kFolderLink, "s", true},
                      SecondCase{"AnotherList", Way::kSameFolder, "r", false},
                      SecondCase{"AnotherListThroughLinks", Way::kSymbolicLinks, "u", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A reader that takes a shared lock on a record, as a board under a DOS
// emulator does, is not kept out by an editor; a second editor still is.
TEST(ProteditLock, GrantsAnotherProcessASharedLockOfTheFirstRecord) {
  TempDir dir;
  WriteDefaultFiles(dir.path);
  FirstEditor first(dir.path);
  const int fd = open(PathIn(dir.path, "PROT_S.DAT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock record {};
  record.l_type = F_RDLCK;
  record.l_whence = SEEK_SET;
  record.l_start = 0;
  record.l_len = 107;
  EXPECT_EQ(fcntl(fd, F_SETLK, &record), 0) << "the reader's lock was refused";
  ExpectRefused(RunProtedit(dir.path, "sQ"), "PROT_S.DAT", first.child.pid);
  close(fd);
  first.Quit();
}

// Each Save puts a new file in place (or, for a list with a second hard
// link, rewrites it in place); at no moment may a second editor get the
// list, neither the old file nor the new one.
struct SaveLoopCase {
  const char* name;
  bool hard_link;
};

void PrintTo(const SaveLoopCase& c, std::ostream* os) { *os << c.name; }

class ProteditSaveLoop : public ::testing::TestWithParam<SaveLoopCase> {};

TEST_P(ProteditSaveLoop, ASecondEditorIsRefusedWhileTheFirstSavesAgainAndAgain) {
  TempDir dir;
  TempDir other;
  WriteDefaultFiles(dir.path);
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  if (GetParam().hard_link) {
    ASSERT_EQ(link(path.c_str(), PathIn(other.path, "PROT_S.DAT").c_str()), 0);
  }
  FirstEditor first(dir.path);
  for (int round = 0; round < 20; ++round) {
    // Read what the first wrote, so it never waits for the terminal.
    WaitForOutput(first.child, "not written", 1, first.child.output.size());
    TypeKeys(first.child, Repeat("S", 12));
    const RunResult second = RunProtedit(dir.path, "sQ");
    ASSERT_EQ(second.exit_code, 5) << "round " << round << ":\n" << second.text;
    // The pid is named, except in the moment a save swaps the file.
    EXPECT_EQ(second.child.stderr_text.rfind(HeldLine("PROT_S.DAT"), 0), 0u)
        << second.child.stderr_text;
  }
  // Once the saves are done, the holder is named again.
  const std::size_t from = first.child.output.size();
  TypeKeys(first.child, "L");
  ASSERT_TRUE(WaitForOutput(first.child, "Command Line", 20000, from));
  ExpectRefused(RunProtedit(dir.path, "sQ"), "PROT_S.DAT", first.child.pid);
  first.Quit();
  EXPECT_EQ(ReadEntries(path), std::vector<Entry>{DefaultEntry()});
  EXPECT_EQ(FileNames(dir.path).size(), 4u);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, GetParam().hard_link ? 2u : 1u);  // the in-place path was taken
}

INSTANTIATE_TEST_SUITE_P(Paths, ProteditSaveLoop,
                         ::testing::Values(SaveLoopCase{"NewFile", false},
                                           SaveLoopCase{"InPlace", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ProteditSecondEditor, OpensTheListAtOnceAfterTheFirstWasKilled) {
  TempDir dir;
  WriteDefaultFiles(dir.path);
  {
    FirstEditor first(dir.path);
    SignalChild(first.child, SIGKILL);
    EXPECT_TRUE(WaitForExit(first.child));
    EXPECT_EQ(first.child.term_signal, SIGKILL);
  }
  const RunResult next = RunProtedit(dir.path, "sQ");
  EXPECT_EQ(next.exit_code, 0) << next.text << next.child.stderr_text;
  EXPECT_NE(FindLine(next.screen, "Protcol File: PROT_S.DAT with 1 entries."), -1);
}

}  // namespace
}  // namespace vt::test
