// The rewrite in place (a target with a second hard link): the room is
// reserved without a byte of the file changing, the ending signals wait
// until it is committed or abandoned, and a copy of the old content,
// when kept, is put back by an abandonment.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "replace_file.h"
#include "sys_hook_scope.h"
#include "test_files.h"

namespace vt {
namespace {

constexpr int kSize = 4;
const std::string kOld = "old1old2old3";

// How a child process ended: its exit status, or 128 + the signal.
int EndOf(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class InPlaceTest : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteFileBytes(target_, kOld);
    ASSERT_EQ(link(target_.c_str(), second_.c_str()), 0);
  }

  // The folder's names: no copy or temporary file may be left.
  std::vector<std::string> Names() const { return test::FileNames(dir_.path); }

  test::TempDir dir_;
  std::string target_ = dir_.path + "/USERSNEW";
  std::string second_ = dir_.path + "/SECOND";
};

// The reservation leaves length and bytes as they were, on a file system
// with the call and, through the free space, on one without it; room that
// is not there is refused before any byte changes.
TEST_F(InPlaceTest, ReservationChangesNoByteAndRefusesMissingRoom) {
  struct Case {
    const char* name;
    std::int64_t bytes;
    int code;
    bool no_call;  // fallocate refused as on a file system without it
  };
  const Case cases[] = {
      {"reserved", std::int64_t{64} * 1024, 0, false},
      {"free space checked", std::int64_t{64} * 1024, 0, true},
      {"more than the disk", std::int64_t{1} << 50, kErrWriteFailed, false},
      {"more than the free space", std::int64_t{1} << 50, kErrWriteFailed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ScopedSysHook hook([&](const SysCallInfo& call) {
      return c.no_call && call.call == SysCall::kFallocate ? SysFault{EOPNOTSUPP} : SysFault{};
    });
    FileReplacement r;
    ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
    ASSERT_TRUE(r.in_place);
    EXPECT_EQ(ReserveReplacement(r, c.bytes).code, c.code);
    EXPECT_EQ(test::ReadFileBytes(target_), kOld);
    AbandonReplacement(r);
    EXPECT_EQ(test::ReadFileBytes(target_), kOld);
  }
}

// A signal between the reservation and the first record waits: the whole
// new content is written and flushed (or, abandoned, the old content put
// back) before the signal ends the process as it asks.
TEST_F(InPlaceTest, SignalAfterTheReservationWaitsForTheCommitOrTheAbandonment) {
  struct Case {
    int sig;
    bool commit;
    const char* content;  // the target afterwards
  };
  const Case cases[] = {
      {SIGINT, true, "new1new2new3new4new5"},
      {SIGTERM, true, "new1"},
      {SIGHUP, false, "old1old2old3"},
      {SIGUSR1, true, "new1new2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    test::WriteFileBytes(target_, kOld);
    const int end = EndOf([&] {
      const std::string content = c.commit ? c.content : "new1new2new3new4new5new6";
      const auto records = static_cast<std::int64_t>(content.size() / kSize);
      FileReplacement r;
      if (!BeginReplacement(r, target_, kSize).ok() || !KeepOldContent(r).ok() ||
          !ReserveReplacement(r, records * kSize).ok()) {
        return 1;
      }
      raise(c.sig);
      std::int64_t written = 0;
      if (!WriteRecords(r.file, content.data(), records, written).ok()) return 2;
      if (!c.commit) {
        AbandonReplacement(r);
        return 3;
      }
      return CommitReplacement(r).ok() ? 0 : 4;
    });
    EXPECT_EQ(end, 128 + c.sig) << "1-4: a step failed or the signal was lost";
    EXPECT_EQ(test::ReadFileBytes(target_), c.content);
    EXPECT_EQ(test::ReadFileBytes(second_), c.content);
    EXPECT_EQ(Names(), (std::vector<std::string>{"SECOND", "USERSNEW"}));
  }
}

// With the old content kept, an abandonment after part of the new content
// (longer or shorter than the old) or a failed write gives the old bytes
// and length back; the copy is unnamed, or a named file that goes with it.
TEST_F(InPlaceTest, AbandonmentPutsTheKeptCopyBack) {
  struct Case {
    const char* name;
    bool named;        // no unnamed files on this file system
    bool write_fails;  // the second write fails with EIO
    std::string written;
  };
  const Case cases[] = {
      {"longer", false, false, "new1new2new3new4new5"},
      {"shorter", false, false, "new1"},
      {"named copy", true, false, "new1new2new3new4new5"},
      {"failed write", false, true, "new1new2new3new4new5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFileBytes(target_, kOld);
    struct stat target {};
    ASSERT_EQ(stat(target_.c_str(), &target), 0);
    int writes = 0;
    bool saw_named_copy = false;
    bool abandoning = false;
    bool flushed_back = false;  // the target flushed once its old bytes are back
    const test::ScopedSysHook hook([&](const SysCallInfo& call) {
      if (c.named && call.call == SysCall::kOpenUnnamed) return SysFault{EOPNOTSUPP};
      struct stat st {};
      if (abandoning && call.call == SysCall::kFsync && fstat(call.fd, &st) == 0 &&
          st.st_ino == target.st_ino) {
        flushed_back = true;
      }
      if (call.call != SysCall::kWrite || fstat(call.fd, &st) != 0) return SysFault{};
      if (st.st_ino != target.st_ino) {
        saw_named_copy = Names().size() == 3;
        return SysFault{};
      }
      return c.write_fails && ++writes == 2 ? SysFault{EIO} : SysFault{};
    });
    FileReplacement r;
    ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
    ASSERT_TRUE(KeepOldContent(r).ok());
    std::int64_t written = 0;
    for (std::size_t at = 0; at < c.written.size(); at += kSize) {
      if (!WriteRecords(r.file, c.written.data() + at, 1, written).ok()) break;
    }
    EXPECT_EQ(writes, c.write_fails ? 2 : 0);
    abandoning = true;
    AbandonReplacement(r);
    EXPECT_EQ(test::ReadFileBytes(target_), kOld);
    EXPECT_EQ(test::ReadFileBytes(second_), kOld);
    EXPECT_TRUE(flushed_back) << "the old content put back was not flushed";
    EXPECT_EQ(saw_named_copy, c.named);
    EXPECT_EQ(Names(), (std::vector<std::string>{"SECOND", "USERSNEW"}));
  }
}

// A commit drops the copy; the target holds the new content alone.
TEST_F(InPlaceTest, CommitDropsTheKeptCopy) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    const test::ScopedSysHook hook([&](const SysCallInfo& call) {
      return named && call.call == SysCall::kOpenUnnamed ? SysFault{EOPNOTSUPP} : SysFault{};
    });
    FileReplacement r;
    ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
    ASSERT_TRUE(KeepOldContent(r).ok());
    std::int64_t written = 0;
    ASSERT_TRUE(WriteRecords(r.file, "new1new2", 2, written).ok());
    ASSERT_TRUE(CommitReplacement(r).ok());
    EXPECT_EQ(test::ReadFileBytes(second_), "new1new2");
    EXPECT_EQ(Names(), (std::vector<std::string>{"SECOND", "USERSNEW"}));
  }
}

}  // namespace
}  // namespace vt
