// --import onto a full disk: 101, a line naming the list and the cause, the
// list as it was and no temporary file left. Needs a private mount
// namespace with a tiny tmpfs, so it runs only as root.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "board_files.h"
#include "plain_run.h"
#include "protedit_session.h"
#include "test_files.h"

namespace vt::test {
namespace {

// Child results, as exit codes.
constexpr int kSetupFailed = 90;
constexpr int kWrongStatus = 91;
constexpr int kFolderChanged = 92;
constexpr int kUnclearLine = 93;

enum class Fill { kBlocks, kInodes };

// Uses up the tmpfs at dir: its data blocks (one file grown until the disk
// is full) or its inodes (empty files until none is left).
bool FillUp(const std::string& dir, Fill fill) {
  if (fill == Fill::kBlocks) {
    const int fd = open((dir + "/fill").c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
  }
  for (int i = 0;; ++i) {
    const int fd = open((dir + "/fill" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) return errno == ENOSPC && i > 0;
    close(fd);
  }
}

// In a new mount namespace: a small tmpfs on dir holding the list, filled
// up, then the import of a 120-entry document from standard input.
[[noreturn]] void ImportOnFullTmpfs(const std::string& dir, Fill fill) {
  if (unshare(CLONE_NEWNS) != 0) _exit(kSetupFailed);
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kSetupFailed);
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "nr_inodes=16,size=64k") != 0) _exit(kSetupFailed);
  WriteFileBytes(dir + "/PROT_S.DAT", RecordsBytes(NumberedEntries(2)));
  if (!FillUp(dir, fill)) _exit(kSetupFailed);
  const FolderSnapshot before = Snapshot(dir);

  std::string document;
  for (const Entry& e : NumberedEntries(120)) {
    document += Cat("[[protocol]]\nletter = \"", e.letter, "\"\ndescription = \"", e.description,
                    "\"\nprogram = \"", e.program_name, "\"\ncommand = \"", e.command_line, "\"\n");
  }
  PlainRunOptions o;
  o.argv = {PROTEDIT_PATH, "--import", "PROT_S.DAT"};
  o.cwd = dir;
  o.stdin_bytes = document;
  o.stdout_mode = StdoutMode::kCaptured;
  const PlainRunResult r = RunPlain(o);
  if (r.exit_code != 101 ||
      !IsFailureReport(r.stdout_text.substr(0, r.stdout_text.find('\r')), 101)) {
    _exit(kWrongStatus);
  }
  if (Snapshot(dir) != before) _exit(kFolderChanged);
  if (r.stderr_text.find("PROT_S.DAT: No space left on device\n") == std::string::npos)
    _exit(kUnclearLine);
  _exit(0);
}

TEST(ImportFullDisk, EndsWith101AndKeepsTheList) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace with a tmpfs";
  for (const Fill fill : {Fill::kBlocks, Fill::kInodes}) {
    const char* what = fill == Fill::kBlocks ? "no free block" : "no free inode";
    TempDir dir;
    const pid_t pid = fork();
    if (pid == 0) ImportOnFullTmpfs(dir.path, fill);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kSetupFailed)
      GTEST_SKIP() << "no private mount namespace with a tmpfs here";
    EXPECT_NE(WEXITSTATUS(status), kWrongStatus) << what << ": the import did not end with 101";
    EXPECT_NE(WEXITSTATUS(status), kFolderChanged) << what << ": the folder changed";
    EXPECT_NE(WEXITSTATUS(status), kUnclearLine)
        << what << ": no line naming the list and the cause";
    EXPECT_EQ(WEXITSTATUS(status), 0) << what;
  }
}

}  // namespace
}  // namespace vt::test
