/*
 * Exercises replacing a file through a temporary one, against real files in a temporary directory.
 * A FileReplacement goes through BeginReplacement, record writes to r.file, then CommitReplacement
 * or AbandonReplacement, and the tests stop that sequence at different points. After each outcome
 * they compare the target's bytes and the directory listing, so a leftover temporary file shows as
 * an extra name. Cases that need a resource limit or another user run in a child process and
 * report back through its exit code.
 */
#include "replace_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "exit_cleanup.h"
#include "pty_harness.h"

namespace vt {
namespace {

// Record size in bytes: the fixture's "old1old2" is two records, and "new1new2new3" is three.
constexpr int kSize = 4;

// Sorted because readdir promises no order. Dot files other than "." and ".." are kept, since the
// temporary file's name begins with a dot. A directory that cannot be opened gives an empty list.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. A failed stat
// gives 0, which matches none of the modes expected here.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class ReplaceFileTest : public testing::Test {
 protected:
  void SetUp() override {
    target_ = dir_.path + "/USERSNEW";
    test::WriteFileBytes(target_, "old1old2");
  }
  test::TempDir dir_;
  std::string target_;
};

TEST_F(ReplaceFileTest, ALinkedTargetReplacesTheFileItPointsAtAndKeepsTheLink) {
  test::TempDir elsewhere;
  const std::string real = elsewhere.path + "/users.real";
  test::WriteFileBytes(real, "old1");
  // symlink fails when the name exists, so the file made by SetUp has to go first.
  ASSERT_EQ(unlink(target_.c_str()), 0);
  ASSERT_EQ(symlink(real.c_str(), target_.c_str()), 0);
  FileReplacement r;
  ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
  ASSERT_TRUE(WriteRecords(r.file, "new1", 1).ok());
  ASSERT_TRUE(CommitReplacement(r).ok());
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report a regular file.
  ASSERT_EQ(lstat(target_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(test::ReadFileBytes(real), "new1");
  EXPECT_EQ(Names(dir_.path), std::vector<std::string>{"USERSNEW"});
  EXPECT_EQ(Names(elsewhere.path), std::vector<std::string>{"users.real"});
}

TEST_F(ReplaceFileTest, CommitReplacesContentAndKeepsModeBits) {
  ASSERT_EQ(chmod(target_.c_str(), 0640), 0);
  FileReplacement r;
  ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
  // Until the commit the target is as it was, and the new file sits beside it.
  EXPECT_EQ(Names(dir_.path).size(), 2u);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(r.temp_path.rfind(dir_.path + "/.USERSNEW.", 0), 0u) << r.temp_path;
  ASSERT_TRUE(WriteRecords(r.file, "new1new2new3", 3).ok());
  EXPECT_EQ(test::ReadFileBytes(target_), "old1old2");
  ASSERT_TRUE(CommitReplacement(r).ok());
  EXPECT_EQ(test::ReadFileBytes(target_), "new1new2new3");
  EXPECT_EQ(ModeOf(target_), 0640u);
  EXPECT_EQ(Names(dir_.path), std::vector<std::string>{"USERSNEW"});
  EXPECT_FALSE(r.active);
}

TEST_F(ReplaceFileTest, NewTargetGetsModeOfAPlainCreate) {
  const std::string fresh = dir_.path + "/PROT_S.DAT";
  // A plain create asks for 0666, and 0666 with the bits of 027 cleared is 0640, the mode expected
  // below. The old mask is put back before the first assertion, so a failure cannot leave it
  // changed for later tests.
  const mode_t old_mask = umask(027);
  FileReplacement r;
  const IoStatus st = BeginReplacement(r, fresh, kSize);
  umask(old_mask);
  ASSERT_TRUE(st.ok());
  ASSERT_TRUE(WriteRecord(r.file, "abcd").ok());
  ASSERT_TRUE(CommitReplacement(r).ok());
  EXPECT_EQ(test::ReadFileBytes(fresh), "abcd");
  EXPECT_EQ(ModeOf(fresh), 0640u);
}

TEST_F(ReplaceFileTest, AbandonAndDestructorLeaveTargetAlone) {
  {
    FileReplacement r;
    ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
    ASSERT_TRUE(WriteRecord(r.file, "half").ok());
    AbandonReplacement(r);
    EXPECT_FALSE(r.active);
  }
  {
    // No abandon here: leaving the scope has to clean up by itself.
    FileReplacement r;
    ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
    ASSERT_TRUE(WriteRecord(r.file, "half").ok());
  }
  EXPECT_EQ(test::ReadFileBytes(target_), "old1old2");
  EXPECT_EQ(Names(dir_.path), std::vector<std::string>{"USERSNEW"});
}

TEST_F(ReplaceFileTest, SignalPathRemovesTheTemporaryFile) {
  FileReplacement r;
  ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
  RemoveCleanupPaths();  // what the signal paths do
  EXPECT_EQ(Names(dir_.path), std::vector<std::string>{"USERSNEW"});
  // Ends the first replacement, whose temporary file is already gone, so that r can begin another.
  AbandonReplacement(r);

  // After a commit the path is forgotten: the signal path leaves the target.
  ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
  ASSERT_TRUE(CommitReplacement(r).ok());
  RemoveCleanupPaths();
  EXPECT_TRUE(test::FileExists(target_));
}

TEST_F(ReplaceFileTest, WriteFailureUnderFileSizeLimitLeavesTargetIntact) {
  // Three records are 12 bytes, past the limit of 6, so the write must fail. Results 1 and 2 tell
  // a failed begin and an unexpected success from the real error code.
  const int code = test::RunInChild({.file_size_limit = 6}, [&] {
    FileReplacement r;
    if (!BeginReplacement(r, target_, kSize).ok()) return 1;
    const IoStatus st = WriteRecords(r.file, "new1new2new3", 3);
    if (st.ok()) return 2;
    return st.code;  // the destructor abandons the replacement
  });
  EXPECT_EQ(code, kErrWriteFailed);
  EXPECT_EQ(test::ReadFileBytes(target_), "old1old2");
  EXPECT_EQ(Names(dir_.path), std::vector<std::string>{"USERSNEW"});
}

TEST_F(ReplaceFileTest, FailedRenameRemovesTheTemporaryFile) {
  FileReplacement r;
  ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
  ASSERT_TRUE(WriteRecord(r.file, "new1").ok());
  // The target turns into a directory that is not empty: no rename over it.
  ASSERT_EQ(unlink(target_.c_str()), 0);
  ASSERT_EQ(mkdir(target_.c_str(), 0777), 0);
  test::WriteFileBytes(target_ + "/inside", "x");
  const IoStatus st = CommitReplacement(r);
  EXPECT_FALSE(st.ok());
  // The message names the target the caller asked for, not the temporary file.
  EXPECT_EQ(st.context, "cannot write " + target_);
  EXPECT_FALSE(r.active);
  EXPECT_EQ(Names(dir_.path), std::vector<std::string>{"USERSNEW"});
  EXPECT_EQ(Names(target_), std::vector<std::string>{"inside"});
}

// Run as an unprivileged user, so this holds when the suite runs as root.
TEST_F(ReplaceFileTest, ReadOnlyTargetOrDirectoryIsRefused) {
  ASSERT_EQ(chmod(target_.c_str(), 0444), 0);
  const std::string locked = dir_.path + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  const int code = test::RunInChild({.as_nobody = true}, [&] {
    FileReplacement r;
    // Renaming over a file the user may not write would succeed; the
    // replacement refuses it as rewriting the file would.
    const IoStatus ro_file = BeginReplacement(r, target_, kSize);
    const IoStatus ro_dir = BeginReplacement(r, locked + "/NEW", kSize);
    if (ro_file.sys_errno != EACCES || ro_dir.sys_errno != EACCES) return 1;
    if (ro_file.context != "cannot create " + target_) return 2;
    // Both refusals must carry the same code; 3 reports that they differ.
    return ro_file.code == ro_dir.code ? ro_file.code : 3;
  });
  EXPECT_EQ(code, kErrAccessDenied);
  EXPECT_EQ(test::ReadFileBytes(target_), "old1old2");
  // Upper case sorts before lower case in byte order, hence USERSNEW first.
  EXPECT_EQ(Names(dir_.path), (std::vector<std::string>{"USERSNEW", "locked"}));
  EXPECT_TRUE(Names(locked).empty());
}

TEST_F(ReplaceFileTest, CommitWithoutBeginGives103) {
  FileReplacement r;
  EXPECT_EQ(CommitReplacement(r).code, kErrFileNotOpen);
}

}  // namespace
}  // namespace vt
