// Save on the editor's own state, in this process, with the system-call
// layer watched: the order of the calls, and what the saved file keeps.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol_file.h"
#include "protocol_records.h"
#include "save_command.h"
#include "sys_hook_scope.h"
#include "test_files.h"

namespace vt {
namespace {

class SaveOrderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    ASSERT_EQ(chdir(dir_.path.c_str()), 0);
    const ProtocolEntry entry = DefaultEntry();
    test::WriteFileBytes("PROT_S.DAT",
                         std::string(reinterpret_cast<const char*>(&entry), sizeof entry));
    null_fd_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    StartConsole(ed_.con, {.program_name = "protedit", .out_fd = null_fd_, .take_terminal = false});
    Assign(ed_.protocol_file_name, "PROT_S.DAT");
  }
  void TearDown() override {
    ASSERT_EQ(chdir(cwd_), 0);
    close(null_fd_);
  }

  char cwd_[4096] = {};
  test::TempDir dir_;
  int null_fd_ = -1;
  Editor ed_;
};

TEST_F(SaveOrderTest, WritesFlushesRenamesThenFlushesTheFolderAndKeepsTheOwner) {
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown("PROT_S.DAT", 1234, 5678), 0);
  }
  LoadProtocols(ed_);
  ++ed_.entry_count;
  Position(ed_, 2) = DefaultEntry();
  test::CallTrace trace;
  {
    const test::ScopedSysHook hook(trace.Recorder());
    EXPECT_TRUE(SaveProtocols(ed_));
  }
  EXPECT_EQ(test::CheckReplacementOrder(trace), "") << trace.Text();
  struct stat st {};
  ASSERT_EQ(stat("PROT_S.DAT", &st), 0);
  EXPECT_EQ(st.st_size, 2 * kEntrySize);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234U);
    EXPECT_EQ(st.st_gid, 5678U);
  }
  // The editor holds the saved file open.
  struct stat open_st {};
  ASSERT_EQ(fstat(ed_.protocol_file.fd, &open_st), 0);
  EXPECT_EQ(open_st.st_ino, st.st_ino);
}

// Loading copies only each text (its length cut to the field's capacity),
// so Save writes zeros after every text, whatever the file held there:
// for the records read in one go and for those read one at a time after
// the file grew under the load. The list keeps its set-group-ID bit.
TEST_F(SaveOrderTest, SaveWritesZerosAfterEachTextAndKeepsTheMode) {
  const std::vector<test::Entry> entries = test::NumberedEntries(3);
  std::string damaged = test::RecordBytes(entries[1], '#');
  damaged[0] = 9;                       // the letter's length above 1
  damaged[2] = static_cast<char>(200);  // the description's length above 30
  // Cut to the capacity: the filler after the text becomes part of it.
  test::Entry cut = entries[1];
  cut.description.resize(30, '#');
  const std::string want = test::RecordBytes(entries[0], '\0') + test::RecordBytes(cut, '\0') +
                           test::RecordBytes(entries[2], '\0');
  for (const bool grows : {false, true}) {
    SCOPED_TRACE(grows ? "grows while loaded" : "read in one go");
    const std::string third = test::RecordBytes(entries[2], '#');
    test::WriteFileBytes("PROT_S.DAT",
                         test::RecordBytes(entries[0], '#') + damaged + (grows ? "" : third));
    ASSERT_EQ(chmod("PROT_S.DAT", 02664), 0);
    bool grown = false;
    {
      const test::ScopedSysHook hook([&](const SysCallInfo& c) {
        if (grows && !grown && c.call == SysCall::kRead) {
          grown = true;
          const int fd = open("PROT_S.DAT", O_WRONLY | O_APPEND | O_CLOEXEC);
          EXPECT_EQ(write(fd, third.data(), third.size()), static_cast<ssize_t>(third.size()));
          close(fd);
        }
        return SysFault{};
      });
      LoadProtocols(ed_);
    }
    ASSERT_EQ(ed_.entry_count, 3);
    EXPECT_TRUE(SaveProtocols(ed_));
    EXPECT_EQ(test::ReadFileBytes("PROT_S.DAT"), want);
    struct stat st {};
    ASSERT_EQ(stat("PROT_S.DAT", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 02664U);
    CloseProtocolFile(ed_);
  }
}

}  // namespace
}  // namespace vt
