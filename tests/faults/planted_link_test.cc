// Root runs the programs in a board folder that another user owns. That
// user can plant symbolic and hard links under the board's file names that
// lead to root's files outside the folder; every program refuses them
// (nothing read or written through them), while root's own links and a
// link whose owner owns its target keep working.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "board_files.h"
#include "plain_run.h"
#include "protocol_records.h"
#include "pty_harness.h"
#include "test_files.h"

namespace vt::test {
namespace {

constexpr uid_t kBoardUser = 1000;
constexpr const char* kSecretMark = "TOPSECRET";
constexpr const char* kDocument =
    "[[protocol]]\nletter = \"Q\"\ndescription = \"Imported\"\nprogram = \"Q.EXE\"\n"
    "command = \" q %1\"\n";

enum class Tool { kUserconv, kUserconvCheck, kImport, kExport, kCheck, kEditor };

PlainRunResult RunIn(Tool run, const std::string& dir, const std::string& list) {
  PlainRunOptions options;
  options.cwd = dir;
  options.stdout_mode = StdoutMode::kCaptured;
  switch (run) {
    case Tool::kUserconv: options.argv = {UserconvPath()}; break;
    case Tool::kUserconvCheck: options.argv = {UserconvPath(), "--check"}; break;
    case Tool::kImport:
      options.argv = {ProteditPath(), "--import", list};
      options.stdin_bytes = kDocument;
      break;
    case Tool::kExport: options.argv = {ProteditPath(), "--export", list}; break;
    case Tool::kCheck: options.argv = {ProteditPath(), "--check", list}; break;
    case Tool::kEditor: break;
  }
  return RunPlain(options);
}

// The editor on a terminal: the list prompt, S, then Save and Quit.
PlainRunResult RunEditorSaving(const std::string& dir) {
  PtyChild child;
  PlainRunResult result;
  if (!StartInPty(child, vt::test::RunIn(ProteditPath(), dir))) return result;
  if (WaitForOutput(child, "Open: ")) {
    TypeKeys(child, "S");
    if (WaitForOutput(child, "Edit: ")) {
      const std::size_t after = child.output.size();
      TypeKeys(child, "S");
      if (WaitForOutput(child, "Edit: ", 5000, after)) TypeKeys(child, "Q");
    }
  }
  WaitForExit(child);
  result.exit_code = child.exit_code;
  result.stdout_text = child.output;
  result.stderr_text = child.stderr_text;
  return result;
}

class PlantedLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant files of another user";
    board = top.path + "/board";
    ASSERT_EQ(mkdir(board.c_str(), 0755), 0);
    WriteProtocolFiles(board);
    WriteUsers(board, 3);
    for (const char* name :
         {"", "/PROT_R.DAT", "/PROT_S.DAT", "/PROT_U.DAT", "/PROT_D.DAT", "/USERS"}) {
      ASSERT_EQ(chown((board + name).c_str(), kBoardUser, kBoardUser), 0);
    }
    // Root's files outside: a list anyone may read, and a 0600 one whose
    // bytes (794 records of 107 bytes, 107 of 794) are both a list and USERS.
    WriteFileBytes(Outside("list"), RecordsBytes(NumberedEntries(3)));
    const Entry secret{"T", std::string(kSecretMark) + " root only", "ROOT.EXE", " r"};
    WriteFileBytes(Outside("secret"), RecordsBytes(std::vector<Entry>(794, secret)));
    ASSERT_EQ(chmod(Outside("secret").c_str(), 0600), 0);
    before_list = ReadFileBytes(Outside("list"));
    before_secret = ReadFileBytes(Outside("secret"));
  }

  std::string Outside(const std::string& name) const { return top.path + "/" + name; }
  std::string InBoard(const std::string& name) const { return board + "/" + name; }

  // A symbolic link at path to target, owned by uid, as that user makes it.
  static void PlantLink(const std::string& path, const std::string& target, uid_t uid) {
    unlink(path.c_str());
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    ASSERT_EQ(lchown(path.c_str(), uid, uid), 0);
  }

  // No file in the board folder (the planted links aside), nor any
  // output, holds a byte of the root-only file.
  void ExpectNoSecretLeft(const PlainRunResult& r) const {
    EXPECT_EQ(r.stdout_text.find(kSecretMark), std::string::npos);
    for (const std::string& name : FileNames(board)) {
      struct stat st {};
      if (lstat(InBoard(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) continue;
      EXPECT_EQ(ReadFileBytes(InBoard(name)).find(kSecretMark), std::string::npos) << name;
    }
  }

  TempDir top;
  std::string board;
  std::string before_list;
  std::string before_secret;
};

struct PlantedCase {
  const char* name;
  Tool run;
  const char* file;    // the board file planted
  const char* target;  // root's file outside it leads to
  bool through_hop;    // through a second link of the board user's outside
  int exit_code;
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

class PlantedLinkRefusedTest : public PlantedLinkTest,
                               public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedLinkRefusedTest, IsRefusedAndRootsFileStaysAsItWas) {
  const PlantedCase& c = GetParam();
  std::string target = Outside(c.target);
  if (c.through_hop) {
    PlantLink(Outside("hop"), target, kBoardUser);
    target = Outside("hop");
  }
  PlantLink(InBoard(c.file), target, kBoardUser);

  const PlainRunResult r =
      c.run == Tool::kEditor ? RunEditorSaving(board) : RunIn(c.run, board, c.file);

  EXPECT_EQ(r.exit_code, c.exit_code) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("symbolic link "), std::string::npos) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("(owner user 1000)"), std::string::npos) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("(owner user 0)"), std::string::npos) << r.stderr_text;
  // The refused link's target as it stands, absolute, from either hop.
  EXPECT_NE(r.stderr_text.find("leads to " + Outside(c.target) + " (owner"), std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(ReadFileBytes(Outside("list")), before_list);
  EXPECT_EQ(ReadFileBytes(Outside("secret")), before_secret);
  ExpectNoSecretLeft(r);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PlantedLinkRefusedTest,
    ::testing::Values(
        PlantedCase{"UserconvUsersNew", Tool::kUserconv, "USERSNEW", "list", false, 5},
        PlantedCase{"UserconvUsers", Tool::kUserconv, "USERS", "secret", false, 5},
        PlantedCase{"Import", Tool::kImport, "PROT_S.DAT", "list", false, 5},
        PlantedCase{"ImportThroughTwoLinks", Tool::kImport, "PROT_S.DAT", "list", true, 5},
        PlantedCase{"Export", Tool::kExport, "PROT_U.DAT", "secret", false, 5},
        PlantedCase{"Check", Tool::kCheck, "PROT_D.DAT", "secret", false, 2},
        PlantedCase{"EditorStartAndSave", Tool::kEditor, "PROT_S.DAT", "list", false, 5}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(PlantedLinkTest, AHardLinkToRootsFileIsRefusedInTheBoardUsersFolder) {
  unlink(InBoard("PROT_S.DAT").c_str());
  ASSERT_EQ(link(Outside("secret").c_str(), InBoard("PROT_S.DAT").c_str()), 0);
  unlink(InBoard("USERS").c_str());
  ASSERT_EQ(link(Outside("secret").c_str(), InBoard("USERS").c_str()), 0);

  for (const Tool run : {Tool::kExport, Tool::kImport, Tool::kUserconv}) {
    const PlainRunResult r = RunIn(run, board, "PROT_S.DAT");
    EXPECT_EQ(r.exit_code, 5) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("has 3 hard links and belongs to user 0, not to user 1000"),
              std::string::npos)
        << r.stderr_text;
    EXPECT_EQ(ReadFileBytes(Outside("secret")), before_secret);
    EXPECT_EQ(r.stdout_text.find(kSecretMark), std::string::npos);
  }
  EXPECT_FALSE(FileExists(InBoard("USERSNEW")));
}

// Root's own folder, and root's own link in it into the board user's folder,
// where the name is a hard link to root's file: the rule holds for the
// folder the link leads to as for the folder the name is looked up in.
TEST_F(PlantedLinkTest, AHardLinkInTheFolderALinkLeadsToIsRefused) {
  unlink(InBoard("PROT_S.DAT").c_str());
  ASSERT_EQ(link(Outside("secret").c_str(), InBoard("PROT_S.DAT").c_str()), 0);
  const std::string own = Outside("own");
  ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
  PlantLink(own + "/PROT_S.DAT", InBoard("PROT_S.DAT"), 0);

  const PlainRunResult r = RunIn(Tool::kExport, own, "PROT_S.DAT");
  EXPECT_EQ(r.exit_code, 5) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("has 2 hard links and belongs to user 0, not to user 1000"),
            std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(r.stdout_text.find(kSecretMark), std::string::npos);
}

TEST_F(PlantedLinkTest, RootsOwnLinkIsFollowedAndStays) {
  PlantLink(InBoard("PROT_S.DAT"), Outside("list"), 0);

  const PlainRunResult saved = RunEditorSaving(board);
  EXPECT_EQ(saved.exit_code, 0) << saved.stderr_text;
  EXPECT_EQ(ReadEntries(Outside("list")), NumberedEntries(3));

  const PlainRunResult imported = RunIn(Tool::kImport, board, "PROT_S.DAT");
  EXPECT_EQ(imported.exit_code, 0) << imported.stderr_text;
  const std::vector<Entry> expected = {{"Q", "Imported", "Q.EXE", " q %1"}};
  EXPECT_EQ(ReadEntries(Outside("list")), expected);
  struct stat st {};
  ASSERT_EQ(lstat(InBoard("PROT_S.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(PlantedLinkTest, ABoardUsersLinkToTheirOwnFilesIsFollowed) {
  // A shared list of the board user's, and a USERSNEW kept elsewhere.
  WriteFileBytes(Outside("shared"), RecordsBytes(NumberedEntries(2)));
  WriteFileBytes(Outside("usersnew"), "");
  for (const char* name : {"shared", "usersnew"}) {
    ASSERT_EQ(chown(Outside(name).c_str(), kBoardUser, kBoardUser), 0);
  }
  PlantLink(InBoard("PROT_R.DAT"), "../shared", kBoardUser);
  PlantLink(InBoard("USERSNEW"), Outside("usersnew"), kBoardUser);

  const PlainRunResult exported = RunIn(Tool::kExport, board, "PROT_R.DAT");
  EXPECT_EQ(exported.exit_code, 0) << exported.stderr_text;
  EXPECT_NE(exported.stdout_text.find("Protocol 2"), std::string::npos);

  const PlainRunResult converted = RunIn(Tool::kUserconv, board, "");
  EXPECT_EQ(converted.exit_code, 0) << converted.stderr_text;
  EXPECT_EQ(ReadFileBytes(Outside("usersnew")).size(), std::size_t{3} * 797);
  struct stat st {};
  ASSERT_EQ(stat(Outside("usersnew").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kBoardUser);
}

// Beside the refusals, what must still work as root in the board user's
// folder, and the exact line of the relative links that are refused: the
// board user's hard-linked list of their own, their link to their own
// file in the folder or in a subfolder of it, root's own links (to root's
// file outside, and to the board user's list), each read by --export and
// written through by --import. A refused link's line names its target as
// it stands in the link, relative as it was written.
TEST_F(PlantedLinkTest, TheAcceptedCasesBesideTheRefusedOnes) {
  const std::string sub = InBoard("sub");
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  ASSERT_EQ(chown(sub.c_str(), kBoardUser, kBoardUser), 0);
  const std::string list = RecordsBytes(NumberedEntries(2));
  // Files the board user owns, and one root owns, in the folder and below.
  for (const std::string& path : {InBoard("theirs.dat"), sub + "/theirs.dat"}) {
    WriteFileBytes(path, list);
    ASSERT_EQ(chown(path.c_str(), kBoardUser, kBoardUser), 0);
  }
  for (const std::string& path : {InBoard("roots.dat"), sub + "/roots.dat"}) {
    WriteFileBytes(path, before_secret);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  }
  struct Case {
    const char* name;
    const char* target;  // of the link at PROT_S.DAT ("" for the hard link)
    uid_t link_owner;
    std::string written;  // where --import's entries land
    std::string refusal;  // "" when accepted, else the line after the report
  };
  const std::string refused_start =
      "protedit: symbolic link PROT_S.DAT (owner user 1000) leads to ";
  const Case cases[] = {
      {"the owner's hard-linked list", "", kBoardUser, InBoard("theirs.dat"), ""},
      {"the owner's link in the folder", "theirs.dat", kBoardUser, InBoard("theirs.dat"), ""},
      {"the owner's link into a subfolder", "sub/theirs.dat", kBoardUser, sub + "/theirs.dat", ""},
      {"root's link to root's file", "../list", 0, Outside("list"), ""},
      {"root's link to the owner's list", "theirs.dat", 0, InBoard("theirs.dat"), ""},
      {"the owner's link to root's file in the folder", "roots.dat", kBoardUser, "",
       refused_start + "roots.dat (owner user 0): not followed, the owners differ"},
      {"the owner's link to root's file in a subfolder", "sub/roots.dat", kBoardUser, "",
       refused_start + "sub/roots.dat (owner user 0): not followed, the owners differ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(InBoard("PROT_S.DAT").c_str());
    if (c.target[0] == '\0') {
      ASSERT_EQ(link(InBoard("theirs.dat").c_str(), InBoard("PROT_S.DAT").c_str()), 0);
    } else {
      PlantLink(InBoard("PROT_S.DAT"), c.target, c.link_owner);
    }
    const PlainRunResult exported = RunIn(Tool::kExport, board, "PROT_S.DAT");
    const PlainRunResult imported = RunIn(Tool::kImport, board, "PROT_S.DAT");
    if (c.refusal.empty()) {
      EXPECT_EQ(exported.exit_code, 0) << exported.stderr_text;
      EXPECT_EQ(exported.stderr_text, "");
      EXPECT_NE(exported.stdout_text.find("Protocol 2"), std::string::npos);
      EXPECT_EQ(imported.exit_code, 0) << imported.stderr_text;
      EXPECT_EQ(imported.stderr_text, "");
      EXPECT_EQ(ReadEntries(c.written), (std::vector<Entry>{{"Q", "Imported", "Q.EXE", " q %1"}}));
      struct stat st {};
      ASSERT_EQ(lstat(InBoard("PROT_S.DAT").c_str(), &st), 0);
      EXPECT_EQ(S_ISLNK(st.st_mode), c.target[0] != '\0') << "the link stays";
      EXPECT_EQ(st.st_uid, c.target[0] == '\0' ? kBoardUser : c.link_owner);
      WriteFileBytes(c.written, c.written == Outside("list") ? before_list : list);
      continue;
    }
    for (const PlainRunResult* r : {&exported, &imported}) {
      EXPECT_EQ(r->exit_code, 5) << r->stderr_text;
      const std::size_t line = r->stderr_text.find("protedit: ");
      ASSERT_NE(line, std::string::npos) << r->stderr_text;
      EXPECT_EQ(r->stderr_text.substr(line), c.refusal + "\n");
    }
    EXPECT_EQ(ReadFileBytes(InBoard("roots.dat")), before_secret);
    EXPECT_EQ(exported.stdout_text.find(kSecretMark), std::string::npos);
  }
}

// The board user's link to a folder of root's, in the folder part of a
// name given or in a link's target, leads nowhere: nothing is written into
// root's folder and nothing read out of it.
TEST_F(PlantedLinkTest, ALinkToRootsFolderAnywhereOnTheWayIsRefused) {
  const std::string root_only = Outside("private");
  ASSERT_EQ(mkdir(root_only.c_str(), 0700), 0);
  WriteFileBytes(root_only + "/PROT_S.DAT", before_secret);
  ASSERT_EQ(chmod((root_only + "/PROT_S.DAT").c_str(), 0600), 0);
  const std::string home = Outside("home");  // the board user's, above a board
  ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
  ASSERT_EQ(chown(home.c_str(), kBoardUser, kBoardUser), 0);

  PlantLink(InBoard("d"), root_only, kBoardUser);
  PlantLink(InBoard("PROT_S.DAT"), "d/PROT_S.DAT", kBoardUser);
  PlantLink(InBoard("USERSNEW"), "d/USERSNEW", kBoardUser);
  // Root's own link, through a folder the board user swapped for a link.
  PlantLink(InBoard("lists"), root_only, kBoardUser);
  PlantLink(InBoard("PROT_R.DAT"), "lists/PROT_S.DAT", 0);
  // A board folder swapped for a link, named in full on the command line.
  PlantLink(home + "/board", root_only, kBoardUser);
  const std::string swapped = home + "/board/PROT_S.DAT";

  struct Attack {
    const char* name;
    Tool run;
    const std::string& dir;
    std::string list;
    std::string refused_link;
  };
  const Attack attacks[] = {
      {"import through a folder link", Tool::kImport, board, "PROT_S.DAT", "symbolic link d "},
      {"userconv through a folder link", Tool::kUserconv, board, "", "symbolic link d "},
      {"import through root's link", Tool::kImport, board, "PROT_R.DAT", "symbolic link lists "},
      {"export of a swapped board", Tool::kExport, top.path, swapped, "symbolic link " + home},
      {"import into a swapped board", Tool::kImport, top.path, swapped, "symbolic link " + home},
  };
  for (const Attack& a : attacks) {
    SCOPED_TRACE(a.name);
    const PlainRunResult r = RunIn(a.run, a.dir, a.list);
    EXPECT_EQ(r.exit_code, 5) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find(a.refused_link), std::string::npos) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("(owner user 1000) leads to"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(FileNames(root_only), std::vector<std::string>{"PROT_S.DAT"});
    EXPECT_EQ(ReadFileBytes(root_only + "/PROT_S.DAT"), before_secret);
    ExpectNoSecretLeft(r);
  }
}

// --import's FILE is looked up as the board files are: the board user's
// link or hard link to root's private document is refused before a byte
// of it is read, so none of its keys reach the list or standard error.
// Root's own links to the standard input still serve, as does "-".
TEST_F(PlantedLinkTest, TheImportedDocumentPassesTheSameRules) {
  const std::string secret_doc = Outside("private.toml");
  WriteFileBytes(secret_doc, std::string("[[protocol]]\nletter = \"S\"\ndescription = \"") +
                                 kSecretMark + "\"\nprogram = \"S.EXE\"\ncommand = \" s\"\n" +
                                 kSecretMark + "_KEY = 1\n");
  ASSERT_EQ(chmod(secret_doc.c_str(), 0600), 0);
  PlantLink(InBoard("downloads.toml"), secret_doc, kBoardUser);
  ASSERT_EQ(link(secret_doc.c_str(), InBoard("uploads.toml").c_str()), 0);
  const std::string list_before = ReadFileBytes(InBoard("PROT_S.DAT"));

  struct Case {
    const char* file;
    const char* refusal;
  };
  const Case refused[] = {
      {"downloads.toml", "symbolic link downloads.toml (owner user 1000) leads to"},
      {"uploads.toml", "has 2 hard links and belongs to user 0, not to user 1000"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.file);
    PlainRunOptions options;
    options.cwd = board;
    options.stdout_mode = StdoutMode::kCaptured;
    options.argv = {ProteditPath(), "--import", "PROT_S.DAT", c.file};
    const PlainRunResult r = RunPlain(options);
    EXPECT_EQ(r.exit_code, 5) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find(c.refusal), std::string::npos) << r.stderr_text;
    EXPECT_EQ(r.stderr_text.find(kSecretMark), std::string::npos) << r.stderr_text;
    EXPECT_EQ(r.stdout_text.find(kSecretMark), std::string::npos);
    EXPECT_EQ(ReadFileBytes(InBoard("PROT_S.DAT")), list_before);
  }

  const std::vector<Entry> imported = {{"Q", "Imported", "Q.EXE", " q %1"}};
  for (const char* file : {"-", "/dev/stdin", "/dev/fd/0"}) {
    SCOPED_TRACE(file);
    WriteFileBytes(InBoard("PROT_S.DAT"), list_before);
    PlainRunOptions options;
    options.cwd = board;
    options.stdout_mode = StdoutMode::kCaptured;
    options.argv = {ProteditPath(), "--import", "PROT_S.DAT", file};
    options.stdin_bytes = kDocument;
    const PlainRunResult r = RunPlain(options);
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(ReadEntries(InBoard("PROT_S.DAT")), imported);
  }
}

// The board user's link to a descriptor in /proc (a magic link) to a file
// that was deleted, beside a file named as such a link reads ("NAME
// (deleted)"): the editor and --import refuse it at once instead of
// looking the name up again for ever. Root's own link there is followed by
// the kernel to the open file itself.
TEST_F(PlantedLinkTest, ALinkIntoProcIsRefusedAtOnceUnlessItIsRootsOwn) {
  const std::string held = InBoard("held.DAT");
  WriteFileBytes(held, RecordsBytes(NumberedEntries(2)));
  const int fd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(unlink(held.c_str()), 0);
  const std::string decoy = held + " (deleted)";
  WriteFileBytes(decoy, RecordsBytes(NumberedEntries(1)));
  ASSERT_EQ(chown(decoy.c_str(), kBoardUser, kBoardUser), 0);
  const std::string magic = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
  PlantLink(InBoard("PROT_S.DAT"), magic, kBoardUser);

  for (const Tool run : {Tool::kImport, Tool::kEditor}) {
    SCOPED_TRACE(run == Tool::kImport ? "import" : "editor");
    const PlainRunResult r =
        run == Tool::kEditor ? RunEditorSaving(board) : RunIn(run, board, "PROT_S.DAT");
    EXPECT_EQ(r.exit_code, 5) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("symbolic link PROT_S.DAT (owner user 1000) leads into /proc"),
              std::string::npos)
        << r.stderr_text;
    EXPECT_EQ(ReadEntries(decoy), NumberedEntries(1));
  }

  PlantLink(InBoard("PROT_S.DAT"), magic, 0);
  const PlainRunResult exported = RunIn(Tool::kExport, board, "PROT_S.DAT");
  EXPECT_EQ(exported.exit_code, 0) << exported.stderr_text;
  EXPECT_NE(exported.stdout_text.find("Protocol 2"), std::string::npos) << exported.stdout_text;
  close(fd);
}

}  // namespace
}  // namespace vt::test
