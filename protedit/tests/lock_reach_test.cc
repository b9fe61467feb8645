// The notice for a list whose lock keeps no other editor out: a lock the
// file system refuses (the system-call layer made to refuse it) is told
// once by the editor, --import and --check, and the list still works; on
// this machine's own file system nothing is told.
#include "lock_reach.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "list_options.h"
#include "mount_info.h"
#include "protocol_file.h"
#include "protocol_records.h"
#include "save_command.h"
#include "sys_hook_scope.h"
#include "test_files.h"

namespace vt {
namespace {

class LockReachTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    ASSERT_EQ(chdir(dir_.path.c_str()), 0);
    test::WriteFileBytes("PROT_S.DAT", test::RecordsBytes({test::DefaultEntry()}));
    test::WriteFileBytes("list.toml",
                         "[[protocol]]\nletter = \"Z\"\ndescription = \"Zed\"\n"
                         "program = \"Z.EXE\"\ncommand = \"z\"\n");
    null_fd_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    StartConsole(ed_.con, {.program_name = "protedit", .out_fd = null_fd_, .take_terminal = false});
    Assign(ed_.protocol_file_name, "PROT_S.DAT");
    const int fd = open("PROT_S.DAT", O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(MountOfFile(fd, mount_));
    close(fd);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(cwd_), 0);
    close(null_fd_);
  }

  // What each way in writes on standard error: the editor's load, its Save,
  // --import and --check.
  std::vector<std::string> NoticesOfEachWayIn() {
    std::vector<std::string> told;
    testing::internal::CaptureStderr();
    LoadProtocols(ed_);
    told.push_back(testing::internal::GetCapturedStderr());
    ++ed_.entry_count;
    Position(ed_, 2) = DefaultEntry();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(SaveProtocols(ed_));
    told.push_back(testing::internal::GetCapturedStderr());
    CloseProtocolFile(ed_);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ImportList(ed_.con, "PROT_S.DAT", "list.toml"), 0);
    told.push_back(testing::internal::GetCapturedStderr());
    testing::internal::CaptureStderr();
    // Z.EXE is not in the folder: a finding, the status it gives anyway.
    EXPECT_EQ(CheckLists(ed_.con, {"PROT_S.DAT", "PROT_S.DAT"}), 1);
    told.push_back(testing::internal::GetCapturedStderr());
    return told;
  }

  char cwd_[4096] = {};
  test::TempDir dir_;
  int null_fd_ = -1;
  Editor ed_;
  MountInfo mount_;
};

TEST_F(LockReachTest, ARefusedLockIsToldOnceForEachListAndTheListStillWorks) {
  for (const int err : {ENOLCK, EINVAL, EOPNOTSUPP}) {
    test::WriteFileBytes("PROT_S.DAT", test::RecordsBytes({test::DefaultEntry()}));
    const test::ScopedSysHook refuse([err](const SysCallInfo& call) {
      return call.call == SysCall::kFcntlLock ? SysFault{err} : SysFault{};
    });
    const std::string notice = "protedit: PROT_S.DAT lies on " + mount_.type +
                               ", which gave no lock: another editor is not kept out.\n";
    const std::vector<std::string> told = NoticesOfEachWayIn();
    EXPECT_EQ(told[0], notice) << err;
    EXPECT_EQ(told[1], "") << "Save tells nothing more";
    EXPECT_EQ(told[2], notice) << err;
    EXPECT_EQ(told[3], notice + notice) << "once for each list named";
    const std::vector<test::Entry> imported = {{"Z", "Zed", "Z.EXE", "z"}};
    EXPECT_EQ(test::ReadEntries("PROT_S.DAT"), imported);
  }
}

TEST_F(LockReachTest, ALockThatReachesEveryEditorIsNotTold) {
  if (LockStaysOnMount(mount_)) GTEST_SKIP() << "the test folder lies on " << mount_.type;
  for (const std::string& told : NoticesOfEachWayIn()) EXPECT_EQ(told, "");
  EXPECT_EQ(test::ReadEntries("PROT_S.DAT").size(), 1u);
}

}  // namespace
}  // namespace vt
