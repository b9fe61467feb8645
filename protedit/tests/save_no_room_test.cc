// Save on a disk that has no room for even an empty new file: the list must
// stay as it was. Needs a private mount namespace with a tiny tmpfs, so it
// runs only as root.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "protocol_records.h"
#include "test_files.h"

namespace {

using vt::test::DefaultEntry;
using vt::test::ReadFileBytes;
using vt::test::RecordBytes;
using vt::test::TempDir;
using vt::test::WriteFileBytes;

// Child results, as exit codes.
constexpr int kSetupFailed = 90;
constexpr int kWrongStatus = 91;
constexpr int kFileChanged = 92;
constexpr int kLeftovers = 93;

// Runs protedit in dir with keys on standard input; its exit status.
int RunWithKeys(const std::string& dir, const std::string& keys) {
  int in[2];
  if (pipe(in) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    close(in[0]);
    close(in[1]);
    if (chdir(dir.c_str()) != 0) _exit(kSetupFailed);
    execl(PROTEDIT_PATH, PROTEDIT_PATH, static_cast<char*>(nullptr));
    _exit(kSetupFailed);
  }
  close(in[0]);
  [[maybe_unused]] const ssize_t n = write(in[1], keys.data(), keys.size());
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In a new mount namespace: a tmpfs with a handful of inodes on dir, the four
// lists in it, every other inode used up, then s (downloads), S (save), Q.
[[noreturn]] void SaveOnFullTmpfs(const std::string& dir, const std::string& list) {
  if (unshare(CLONE_NEWNS) != 0) _exit(kSetupFailed);
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kSetupFailed);
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "nr_inodes=8,size=256k") != 0) _exit(kSetupFailed);
  for (const char* name : {"PROT_U.DAT", "PROT_D.DAT", "PROT_R.DAT", "PROT_S.DAT"}) {
    WriteFileBytes(dir + "/" + name, list);
  }
  for (int i = 0;; ++i) {
    const int fd = open((dir + "/fill" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) {
      if (errno != ENOSPC || i == 0) _exit(kSetupFailed);
      break;
    }
    close(fd);
  }
  if (RunWithKeys(dir, "sSQ") != 101) _exit(kWrongStatus);
  if (ReadFileBytes(dir + "/PROT_S.DAT") != list) _exit(kFileChanged);
  if (access((dir + "/.PROT_S.DAT").c_str(), F_OK) == 0) _exit(kLeftovers);
  _exit(0);
}

TEST(ProteditSaveNoRoom, NoInodeForTheNewFileEndsWith101AndKeepsTheList) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace with a tmpfs";
  TempDir dir;
  // One default entry, as a start in an empty folder writes it.
  const std::string list = RecordBytes(DefaultEntry(), '\0');
  const pid_t pid = fork();
  if (pid == 0) SaveOnFullTmpfs(dir.path, list);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kSetupFailed)
    GTEST_SKIP() << "no private mount namespace with a tmpfs here";
  EXPECT_NE(WEXITSTATUS(status), kWrongStatus) << "Save did not end with 101";
  EXPECT_NE(WEXITSTATUS(status), kFileChanged) << "the list changed";
  EXPECT_NE(WEXITSTATUS(status), kLeftovers) << "a temporary file was left";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
