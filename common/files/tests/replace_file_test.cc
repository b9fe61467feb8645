#include "replace_file.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "exit_cleanup.h"
#include "sys_hook_scope.h"
#include "test_files.h"

namespace vt {
namespace {

constexpr int kSize = 4;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

// Makes the unnamed file impossible, as on a file system without O_TMPFILE.
SysFault NoUnnamedFiles(const SysCallInfo& c) {
  return c.call == SysCall::kOpenUnnamed ? SysFault{EOPNOTSUPP} : SysFault{};
}

// Begin, write content, commit.
IoStatus Replace(FileReplacement& r, const std::string& target, const std::string& content,
                 int current_fd = -1) {
  IoStatus st = BeginReplacement(r, target, kSize, current_fd);
  const auto records = static_cast<std::int64_t>(content.size() / kSize);
  if (st.ok()) st = ReserveReplacement(r, records * kSize);
  std::int64_t written = 0;
  if (st.ok()) st = WriteRecords(r.file, content.data(), records, written);
  if (st.ok()) st = CommitReplacement(r);
  return st;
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
  ASSERT_EQ(unlink(target_.c_str()), 0);
  ASSERT_EQ(symlink(real.c_str(), target_.c_str()), 0);
  FileReplacement r;
  ASSERT_TRUE(Replace(r, target_, "new1").ok());
  EXPECT_TRUE(S_ISLNK(StatOf(target_).st_mode));
  EXPECT_EQ(test::ReadFileBytes(real), "new1");
  EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
  EXPECT_EQ(test::FileNames(elsewhere.path), std::vector<std::string>{"users.real"});
}

// Both ways of making the new file: unnamed until it is complete, or the
// named temporary file where the file system has no unnamed files.
class NewFileTest : public ReplaceFileTest, public testing::WithParamInterface<bool> {};

TEST_P(NewFileTest, CommitReplacesContentKeepsModeAndLeavesTheNewFileOpen) {
  const bool named = GetParam();
  const test::ScopedSysHook hook(
      [&](const SysCallInfo& c) { return named ? NoUnnamedFiles(c) : SysFault{}; });
  ASSERT_EQ(chmod(target_.c_str(), 0640), 0);
  FileReplacement r;
  ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
  EXPECT_EQ(r.unnamed, !named);
  EXPECT_FALSE(r.in_place);
  // Until the commit the target is as it was; only a named temporary file
  // shows in the folder.
  std::int64_t written = 0;
  ASSERT_TRUE(WriteRecords(r.file, "new1new2new3", 3, written).ok());
  EXPECT_EQ(test::ReadFileBytes(target_), "old1old2");
  EXPECT_EQ(test::FileNames(dir_.path).size(), named ? 2U : 1U);
  if (named) {
    EXPECT_EQ(r.temp_path.rfind(dir_.path + "/.USERSNEW.", 0), 0U) << r.temp_path;
  }
  ASSERT_TRUE(CommitReplacement(r).ok());
  EXPECT_EQ(test::ReadFileBytes(target_), "new1new2new3");
  EXPECT_EQ(ModeOf(target_), 0640U);
  EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
  EXPECT_FALSE(r.active);
  // The file under the name is the one still open for the caller.
  ASSERT_TRUE(IsOpen(r.file));
  struct stat open_st {};
  ASSERT_EQ(fstat(r.file.fd, &open_st), 0);
  EXPECT_EQ(open_st.st_ino, StatOf(target_).st_ino);
  EXPECT_EQ(open_st.st_nlink, 1U);
}

TEST_P(NewFileTest, NewTargetGetsTheModeOfAPlainCreateUnderEachUmask) {
  const bool named = GetParam();
  const test::ScopedSysHook hook(
      [&](const SysCallInfo& c) { return named ? NoUnnamedFiles(c) : SysFault{}; });
  for (const mode_t mask : {022, 002, 077}) {
    SCOPED_TRACE(mask);
    const std::string fresh = dir_.path + "/PROT_S.DAT";
    unlink(fresh.c_str());
    const mode_t old_mask = umask(mask);
    FileReplacement r;
    const IoStatus st = Replace(r, fresh, "abcd");
    umask(old_mask);
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(test::ReadFileBytes(fresh), "abcd");
    EXPECT_EQ(ModeOf(fresh), 0666 & ~mask);
  }
}

TEST_P(NewFileTest, AbandonAndDestructorLeaveTargetAlone) {
  const bool named = GetParam();
  const test::ScopedSysHook hook(
      [&](const SysCallInfo& c) { return named ? NoUnnamedFiles(c) : SysFault{}; });
  {
    FileReplacement r;
    ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
    ASSERT_TRUE(WriteRecord(r.file, "half").ok());
    AbandonReplacement(r);
    EXPECT_FALSE(r.active);
  }
  {
    FileReplacement r;
    ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
    ASSERT_TRUE(WriteRecord(r.file, "half").ok());
  }
  EXPECT_EQ(test::ReadFileBytes(target_), "old1old2");
  EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
}

// The named temporary file is created while every terminating signal waits,
// and registered with the signal paths before they may run again.
TEST_F(ReplaceFileTest, NamedTemporaryFileIsMadeWithSignalsBlocked) {
  bool blocked_at_create = false;
  const test::ScopedSysHook hook([&](const SysCallInfo& c) {
    if (c.call == SysCall::kMakeTemp) {
      sigset_t now;
      sigprocmask(SIG_BLOCK, nullptr, &now);
      blocked_at_create = true;
      for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        blocked_at_create = blocked_at_create && sigismember(&now, sig) == 1;
      }
    }
    return NoUnnamedFiles(c);
  });
  FileReplacement r;
  ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
  EXPECT_TRUE(blocked_at_create);
  sigset_t after;
  sigprocmask(SIG_BLOCK, nullptr, &after);
  EXPECT_EQ(sigismember(&after, SIGTERM), 0) << "the mask is given back";
  RemoveCleanupPaths();  // what the signal paths do
  EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
  AbandonReplacement(r);

  // After a commit the path is forgotten: the signal path leaves the target.
  ASSERT_TRUE(Replace(r, target_, "new1").ok());
  RemoveCleanupPaths();
  EXPECT_EQ(test::ReadFileBytes(target_), "new1");
}

// A named temporary file that could not be made leaves no name with the
// signal paths: a file that happens to have the template's name stays.
TEST_F(ReplaceFileTest, ATemporaryFileThatCouldNotBeMadeLeavesNoNameToRemove) {
  std::string bystander;
  const test::ScopedSysHook hook([&](const SysCallInfo& c) {
    if (c.call != SysCall::kMakeTemp) return NoUnnamedFiles(c);
    bystander = dir_.path + "/" + c.path;  // the name tried, another's file
    test::WriteFileBytes(bystander, "not ours");
    return SysFault{EACCES};
  });
  FileReplacement r;
  ASSERT_TRUE(Replace(r, target_, "new1").ok());
  EXPECT_TRUE(r.in_place);
  RemoveCleanupPaths();  // what the signal paths do
  EXPECT_EQ(test::ReadFileBytes(bystander), "not ours");
  EXPECT_EQ(test::ReadFileBytes(target_), "new1");
}

// Descriptor 0 is a file like any other where standard input was closed:
// a temporary file that gets it is named, registered and renamed in place.
TEST_F(ReplaceFileTest, ATemporaryFileOnDescriptorZeroIsUsedLikeAnyOther) {
  const int code = test::RunInChild({}, [&] {
    const test::ScopedSysHook hook([](const SysCallInfo& c) {
      if (c.call == SysCall::kMakeTemp) (void)close(0);  // the lowest free descriptor is 0
      return NoUnnamedFiles(c);
    });
    FileReplacement r;
    if (!BeginReplacement(r, target_, kSize).ok()) return 1;
    if (r.file.fd != 0) return 2;
    if (r.temp_path.rfind(dir_.path + "/.USERSNEW.", 0) != 0) return 3;
    std::int64_t written = 0;
    if (!WriteRecords(r.file, "new1", 1, written).ok()) return 4;
    return CommitReplacement(r).ok() ? 0 : 5;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(test::ReadFileBytes(target_), "new1");
  EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
}

// Beginning again drops the replacement in progress: its temporary file
// does not stay behind.
TEST_F(ReplaceFileTest, BeginningAgainDropsTheFirstNewFile) {
  const test::ScopedSysHook hook(NoUnnamedFiles);
  FileReplacement r;
  ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
  ASSERT_TRUE(WriteRecord(r.file, "half").ok());
  ASSERT_TRUE(Replace(r, target_, "new1").ok());
  EXPECT_EQ(test::ReadFileBytes(target_), "new1");
  EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
}

// The unnamed file's temporary name, when another file has it, is given up
// for a fresh one: after one clash the commit succeeds; when every name is
// taken it gives up after a bounded number of tries, the target untouched.
TEST_F(ReplaceFileTest, ATakenTemporaryNameIsTriedAgainABoundedNumberOfTimes) {
  // From here on the hook lets the name through, so an unbounded retry ends.
  constexpr int kAlwaysTaken = 1000;
  struct Case {
    int taken;
    bool ok;
    const char* content;
  };
  for (const Case& c : {Case{1, true, "new1"}, Case{kAlwaysTaken, false, "old1old2"}}) {
    SCOPED_TRACE(c.taken);
    test::WriteFileBytes(target_, "old1old2");
    int tries = 0;
    const test::ScopedSysHook hook([&](const SysCallInfo& call) {
      if (call.call != SysCall::kLinkat) return SysFault{};
      return ++tries <= c.taken ? SysFault{EEXIST} : SysFault{};
    });
    FileReplacement r;
    const IoStatus st = Replace(r, target_, "new1");
    ASSERT_TRUE(r.unnamed);
    EXPECT_EQ(st.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(st.sys_errno, EEXIST);
      EXPECT_EQ(st.context, "cannot write " + target_);
      EXPECT_LT(tries, kAlwaysTaken);
    }
    EXPECT_EQ(test::ReadFileBytes(target_), c.content);
    EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
  }
}

// A name that another program makes just before the new file is named
// under it (the real call then finds it taken): a temporary name is given
// up for a fresh one and the other file stays as it is; a new target's own
// name taken is replaced as an existing target is. Either way the commit
// succeeds and leaves no temporary name.
TEST_F(ReplaceFileTest, ANameTakenJustBeforeTheNewFileIsNamedIsWorkedAround) {
  struct Case {
    const char* name;
    bool named;        // no unnamed files
    bool new_target;   // the target does not exist at the begin
    SysCall taken_at;  // the call before which the name appears
  };
  const Case cases[] = {
      {"unnamed, temporary name", false, false, SysCall::kLinkat},
      {"named, temporary name", true, false, SysCall::kMakeTemp},
      {"unnamed, new target's name", false, true, SysCall::kLinkat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.new_target) {
      ASSERT_EQ(unlink(target_.c_str()), 0);
    }
    std::string taken;
    const test::ScopedSysHook hook([&](const SysCallInfo& call) {
      if (call.call == c.taken_at && taken.empty()) {
        taken = call.path;
        test::WriteFileBytes(dir_.path + "/" + taken, "theirs");
      }
      return c.named ? NoUnnamedFiles(call) : SysFault{};
    });
    FileReplacement r;
    ASSERT_TRUE(Replace(r, target_, "new1").ok());
    EXPECT_EQ(r.unnamed, !c.named);
    EXPECT_EQ(test::ReadFileBytes(target_), "new1");
    RemoveCleanupPaths();  // what the signal paths would do now
    if (taken != "USERSNEW") {
      ASSERT_TRUE(taken.starts_with(".USERSNEW.")) << taken;
      EXPECT_EQ(test::ReadFileBytes(dir_.path + "/" + taken), "theirs");
      ASSERT_EQ(unlink((dir_.path + "/" + taken).c_str()), 0);
    }
    EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
  }
}

// Every length of the target's name makes its temporary name (whatever
// lies in memory after the name's bytes).
TEST_F(ReplaceFileTest, NamedTemporaryFileForEveryLengthOfName) {
  const test::ScopedSysHook hook(NoUnnamedFiles);
  for (std::size_t length = 1; length <= 32; ++length) {
    const std::string path = dir_.path + "/" + std::string(length, 'N');
    SCOPED_TRACE(path);
    FileReplacement r;
    ASSERT_TRUE(Replace(r, path, "new1").ok());
    EXPECT_EQ(test::ReadFileBytes(path), "new1");
    ASSERT_EQ(unlink(path.c_str()), 0);
  }
  EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
}

// The new file's permission bits cannot be set: the save ends before the
// rename, the target as it was and nothing left behind.
TEST_F(ReplaceFileTest, FailedModeOfTheNewFileEndsTheSaveLeavingTheTarget) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    const test::ScopedSysHook hook([&](const SysCallInfo& c) {
      if (c.call == SysCall::kFchmod) return SysFault{EIO};
      return named ? NoUnnamedFiles(c) : SysFault{};
    });
    for (const std::string& target : {target_, dir_.path + "/NEW"}) {
      if (target != target_ && !named) continue;  // an unnamed new file gets its mode at the create
      SCOPED_TRACE(target);
      FileReplacement r;
      const IoStatus st = BeginReplacement(r, target, kSize);
      EXPECT_EQ(st.code, kErrWriteFailed);
      EXPECT_EQ(st.sys_errno, EIO);
      EXPECT_EQ(st.context, "cannot create " + target);
      EXPECT_FALSE(r.active);
      EXPECT_EQ(test::ReadFileBytes(target_), "old1old2");
      EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
    }
  }
}

TEST_F(ReplaceFileTest, WriteFailureUnderFileSizeLimitLeavesTargetIntact) {
  const int code = test::RunInChild({.file_size_limit = 6}, [&] {
    FileReplacement r;
    if (!BeginReplacement(r, target_, kSize).ok()) return 1;
    std::int64_t written = 0;
    const IoStatus st = WriteRecords(r.file, "new1new2new3", 3, written);
    if (st.ok()) return 2;
    return st.code;  // the destructor abandons the replacement
  });
  EXPECT_EQ(code, kErrWriteFailed);
  EXPECT_EQ(test::ReadFileBytes(target_), "old1old2");
  EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
}

TEST_P(NewFileTest, FailedRenameRemovesTheTemporaryFile) {
  const bool named = GetParam();
  const test::ScopedSysHook hook(
      [&](const SysCallInfo& c) { return named ? NoUnnamedFiles(c) : SysFault{}; });
  FileReplacement r;
  ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
  ASSERT_TRUE(WriteRecord(r.file, "new1").ok());
  // The target turns into a directory that is not empty: no rename over it.
  ASSERT_EQ(unlink(target_.c_str()), 0);
  ASSERT_EQ(mkdir(target_.c_str(), 0777), 0);
  test::WriteFileBytes(target_ + "/inside", "x");
  const IoStatus st = CommitReplacement(r);
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(st.context, "cannot write " + target_);
  EXPECT_FALSE(r.active);
  EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
  EXPECT_EQ(test::FileNames(target_), std::vector<std::string>{"inside"});
}

// The set-group-ID, set-user-ID and sticky bits of a list come along with
// the permission bits (a change of owner clears the set-id bits, so they
// are given after it).
TEST_P(NewFileTest, SpecialModeBitsAreKept) {
  const bool named = GetParam();
  const test::ScopedSysHook hook(
      [&](const SysCallInfo& c) { return named ? NoUnnamedFiles(c) : SysFault{}; });
  for (const mode_t mode : {02664, 01644, 06750}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    ASSERT_EQ(chmod(target_.c_str(), mode), 0);
    ASSERT_EQ(ModeOf(target_), mode) << "the file system took the mode";
    FileReplacement r;
    ASSERT_TRUE(Replace(r, target_, "new1").ok());
    EXPECT_FALSE(r.in_place);
    EXPECT_EQ(ModeOf(target_), mode);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFileTest, testing::Bool(), [](const auto& param_info) {
  return param_info.param ? "Named" : "Unnamed";
});

// The order that makes a crash harmless: the whole file written and
// flushed before it gets a name, the folder flushed after the rename.
TEST_F(ReplaceFileTest, WritesFlushesNamesThenFlushesTheFolder) {
  test::CallTrace trace;
  {
    const test::ScopedSysHook hook(trace.Recorder());
    FileReplacement r;
    ASSERT_TRUE(Replace(r, target_, "new1new2").ok());
  }
  EXPECT_EQ(test::CheckReplacementOrder(trace), "") << trace.Text();
}

TEST_F(ReplaceFileTest, FailedFolderFlushAfterTheRenameSaysTheFileIsInPlace) {
  int file_fd = -1;
  const test::ScopedSysHook hook([&](const SysCallInfo& c) {
    if (c.call == SysCall::kFsync && file_fd >= 0 && c.fd != file_fd) return SysFault{EIO};
    return SysFault{};
  });
  FileReplacement r;
  ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
  file_fd = r.file.fd;
  ASSERT_TRUE(WriteRecord(r.file, "new1").ok());
  const IoStatus st = CommitReplacement(r);
  EXPECT_EQ(st.code, kErrWriteFailed);
  EXPECT_EQ(st.sys_errno, EIO);
  EXPECT_EQ(st.context, target_ + " was replaced, but flushing its folder failed");
  EXPECT_EQ(test::ReadFileBytes(target_), "new1");
}

// A new target whose name cannot be given to the new file (a one-time I/O
// error of the folder): the save fails at once, with nothing under the name.
TEST_F(ReplaceFileTest, FailedLinkOfANewTargetIsReportedAndLeavesNoName) {
  int links = 0;
  const test::ScopedSysHook hook([&](const SysCallInfo& c) {
    return c.call == SysCall::kLinkat && links++ == 0 ? SysFault{EIO} : SysFault{};
  });
  const std::string fresh = dir_.path + "/PROT_S.DAT";
  FileReplacement r;
  ASSERT_TRUE(BeginReplacement(r, fresh, kSize).ok());
  if (!r.unnamed) GTEST_SKIP() << "no unnamed files on this file system";
  ASSERT_TRUE(WriteRecord(r.file, "new1").ok());
  const IoStatus st = CommitReplacement(r);
  EXPECT_EQ(st.code, kErrWriteFailed);
  EXPECT_EQ(st.sys_errno, EIO);
  EXPECT_EQ(st.context, "cannot write " + fresh);
  EXPECT_FALSE(r.active);
  EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
}

// Each kind of file that is not a board file, under the target's name:
// refused with 5 and a text that names the kind, nothing changed.
TEST_F(ReplaceFileTest, OnlyRegularFilesAreReplacedOrOpened) {
  struct Case {
    const char* name;
    const char* kind;
  };
  std::vector<Case> cases = {{"FIFO", "FIFO"},
                             {"SOCKET", "socket"},
                             {"DIR", "directory"},
                             {"DANGLING", "dangling symbolic link"},
                             {"TO_NULL", "symbolic link to a character device"}};
  ASSERT_EQ(mkfifo((dir_.path + "/FIFO").c_str(), 0666), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = dir_.path + "/SOCKET";
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  sock_path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(mkdir((dir_.path + "/DIR").c_str(), 0777), 0);
  ASSERT_EQ(symlink("../made", (dir_.path + "/DANGLING").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (dir_.path + "/TO_NULL").c_str()), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(mknod((dir_.path + "/DEVICE").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    cases.push_back({"DEVICE", "character device"});
  }
  const std::vector<std::string> before = test::FileNames(dir_.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.path + "/" + c.name;
    const std::string text = path + " is not a regular file (" + c.kind + ")";
    FileReplacement r;
    const IoStatus replaced = Replace(r, path, "new1");
    EXPECT_EQ(replaced.code, kErrAccessDenied);
    EXPECT_TRUE(replaced.plain);
    EXPECT_EQ(replaced.context, text);
    RecordFile f;
    const IoStatus read = OpenRecordFileForReading(f, path, kSize);
    EXPECT_EQ(read.code, kErrAccessDenied);
    EXPECT_EQ(read.context, text);
    EXPECT_FALSE(IsOpen(f));
  }
  close(sock);
  EXPECT_EQ(test::FileNames(dir_.path), before);
  EXPECT_FALSE(test::FileExists(dir_.path + "/../made"));
  EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st_mode));
}

// The failures to make the new file: only a folder that refuses new files
// sends the save to the in-place rewrite; every other one ends it with the
// number of its errno, the target untouched.
TEST_F(ReplaceFileTest, OnlyAFolderThatRefusesNewFilesLeadsToTheRewriteInPlace) {
  struct Case {
    int err;
    bool in_place;
    int code;
  };
  const Case cases[] = {{EACCES, true, 0},
                        {EPERM, true, 0},
                        {EROFS, true, 0},
                        {EMFILE, false, kErrTooManyFiles},
                        {ENOSPC, false, kErrWriteFailed},
                        {EDQUOT, false, kErrWriteFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.err));
    test::WriteFileBytes(target_, "old1old2old3");
    const test::ScopedSysHook hook([&](const SysCallInfo& call) {
      return call.call == SysCall::kOpenUnnamed ? SysFault{c.err} : SysFault{};
    });
    FileReplacement r;
    const IoStatus st = Replace(r, target_, "new1");
    EXPECT_EQ(st.code, c.code);
    EXPECT_EQ(r.in_place, c.in_place);
    EXPECT_EQ(test::ReadFileBytes(target_), c.in_place ? "new1" : "old1old2old3");
    EXPECT_EQ(ReplacementNote(r),
              c.in_place ? target_ + " was rewritten in place: its folder refuses new files" : "");
    EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
  }
  // A new target has nothing to rewrite: the folder is named.
  const test::ScopedSysHook hook([](const SysCallInfo& call) {
    return call.call == SysCall::kOpenUnnamed ? SysFault{EACCES} : SysFault{};
  });
  FileReplacement r;
  const IoStatus st = BeginReplacement(r, dir_.path + "/NEW", kSize);
  EXPECT_EQ(st.code, kErrAccessDenied);
  EXPECT_EQ(st.context, "cannot create " + dir_.path + "/NEW in folder " + dir_.path);
}

// In place: longer and shorter content, written through the caller's own
// descriptor (the same open file, so a lock on it holds).
TEST_F(ReplaceFileTest, InPlaceRewriteCutsToTheNewLengthThroughTheCallersDescriptor) {
  const std::string second = dir_.path + "/SECOND";
  ASSERT_EQ(link(target_.c_str(), second.c_str()), 0);
  const int fd = open(target_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const std::string content : {"new1new2new3", "abcd"}) {
    SCOPED_TRACE(content);
    FileReplacement r;
    ASSERT_TRUE(Replace(r, target_, content, fd).ok());
    EXPECT_TRUE(r.in_place);
    EXPECT_EQ(ReplacementNote(r), "");
    EXPECT_EQ(test::ReadFileBytes(target_), content);
    EXPECT_EQ(test::ReadFileBytes(second), content);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(content.size())) << "a shared offset";
    EXPECT_EQ(StatOf(target_).st_nlink, 2U);
  }
  close(fd);
}

// In place through the caller's descriptor, which stands at the end of the
// file: a failed seek to the start ends the save before any byte is written
// where the descriptor stood.
TEST_F(ReplaceFileTest, InPlaceThatCannotSeekToTheStartFails) {
  ASSERT_EQ(link(target_.c_str(), (dir_.path + "/SECOND").c_str()), 0);
  const int fd = open(target_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(lseek(fd, 0, SEEK_END), 8);
  {
    const test::ScopedSysHook hook([](const SysCallInfo& c) {
      return c.call == SysCall::kLseek ? SysFault{EIO} : SysFault{};
    });
    FileReplacement r;
    const IoStatus st = BeginReplacement(r, target_, kSize, fd);
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.sys_errno, EIO);
    EXPECT_FALSE(r.active);
  }
  EXPECT_EQ(test::ReadFileBytes(target_), "old1old2");
  close(fd);
}

// No room, found at once or after the reservation had lengthened the file
// part-way (as posix_fallocate may leave it, or its emulation by writing
// zeros on a file system without the call).
TEST_F(ReplaceFileTest, InPlaceWithNoRoomLeavesEveryByteAsItWas) {
  const std::string second = dir_.path + "/SECOND";
  ASSERT_EQ(link(target_.c_str(), second.c_str()), 0);
  for (const bool lengthened : {false, true}) {
    SCOPED_TRACE(lengthened ? "lengthened first" : "nothing done");
    const test::ScopedSysHook full([&](const SysCallInfo& c) {
      if (c.call != SysCall::kFallocate) return SysFault{};
      if (lengthened) {
        EXPECT_EQ(ftruncate(c.fd, 12), 0);
      }
      return SysFault{ENOSPC};
    });
    FileReplacement r;
    const IoStatus st = Replace(r, target_, "new1new2new3new4");
    EXPECT_EQ(st.code, kErrWriteFailed);
    AbandonReplacement(r);
    EXPECT_EQ(test::ReadFileBytes(target_), "old1old2");
  }
}

// The same on a real full disk: a tmpfs of 256 KiB in a private mount
// namespace, filled up, and a list with a second link that must grow.
TEST(ReplaceFileFullDisk, InPlaceWithNoRoomOnAFullFileSystemChangesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace with a tmpfs";
  test::TempDir dir;
  const std::string list = dir.path + "/PROT_S.DAT";
  const std::string old_bytes(std::size_t{16} * 1024, 'o');
  constexpr int kSetupFailed = 90;
  const int code = test::RunInChild({}, [&] {
    if (unshare(CLONE_NEWNS) != 0) return kSetupFailed;
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSetupFailed;
    if (mount("tmpfs", dir.path.c_str(), "tmpfs", 0, "size=256k") != 0) return kSetupFailed;
    test::WriteFileBytes(list, old_bytes);
    if (link(list.c_str(), (dir.path + "/SECOND").c_str()) != 0) return kSetupFailed;
    const int fill = open((dir.path + "/fill").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    while (write(fill, block.data(), block.size()) > 0) {
    }
    close(fill);
    FileReplacement r;
    const IoStatus st = Replace(r, list, std::string(std::size_t{64} * 1024, 'n'));
    if (st.code != kErrWriteFailed) return 1;
    if (test::ReadFileBytes(list) != old_bytes) return 2;
    return 0;
  });
  if (code == kSetupFailed) GTEST_SKIP() << "no private mount namespace with a tmpfs here";
  EXPECT_EQ(code, 0) << "1: not 101, 2: the list changed";
}

// What belongs to the file stays: owner and group (root can give them), a
// user attribute and an ACL entry (where the file system keeps them).
TEST_F(ReplaceFileTest, ReplacementKeepsOwnerGroupAttributesAndAcl) {
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(target_.c_str(), 1234, 5678), 0);
  }
  const bool user_attr = setxattr(target_.c_str(), "user.board", "kept", 4, 0) == 0;
  const bool acl = system(("setfacl -m u:4321:rw " + target_ + " 2>/dev/null").c_str()) == 0;
  char acl_before[256];
  const ssize_t acl_size =
      acl ? getxattr(target_.c_str(), "system.posix_acl_access", acl_before, sizeof acl_before)
          : -1;
  const ino_t old_ino = StatOf(target_).st_ino;

  FileReplacement r;
  ASSERT_TRUE(Replace(r, target_, "new1").ok());
  EXPECT_FALSE(r.in_place);
  EXPECT_NE(StatOf(target_).st_ino, old_ino) << "a new file, renamed into place";
  EXPECT_EQ(test::ReadFileBytes(target_), "new1");
  if (root) {
    EXPECT_EQ(StatOf(target_).st_uid, 1234U);
    EXPECT_EQ(StatOf(target_).st_gid, 5678U);
  }
  if (user_attr) {
    char value[16];
    const ssize_t n = getxattr(target_.c_str(), "user.board", value, sizeof value);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "kept");
  }
  if (acl_size > 0) {
    char acl_after[256];
    const ssize_t n =
        getxattr(target_.c_str(), "system.posix_acl_access", acl_after, sizeof acl_after);
    ASSERT_EQ(n, acl_size);
    EXPECT_EQ(std::memcmp(acl_before, acl_after, static_cast<std::size_t>(n)), 0);
  }
}

// A file system that refuses extended attributes, or one attribute: the
// save still replaces the file and keeps what it can, or rewrites the file
// in place where an attribute would be lost; any other failure ends it with
// the target untouched.
TEST_F(ReplaceFileTest, RefusedAttributesStillSaveAndKeepTheRest) {
  if (setxattr(target_.c_str(), "user.board", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "no user attributes on this file system";
  }
  struct Case {
    const char* name;
    int err;
    SysCall call;
    bool ok;
    bool in_place;
    bool attribute_kept;
  };
  const Case cases[] = {
      {"no attributes at all", ENOTSUP, SysCall::kListXattr, true, false, false},
      {"attribute gone since listed", ENODATA, SysCall::kGetXattr, true, false, false},
      {"attribute refused on the new file", ENOTSUP, SysCall::kSetXattr, true, true, true},
      {"attribute not permitted on the new file", EPERM, SysCall::kSetXattr, true, true, true},
      {"attributes unreadable", EIO, SysCall::kListXattr, false, false, true},
      {"one attribute unreadable", EIO, SysCall::kGetXattr, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chmod(target_.c_str(), 0640), 0);
    const ino_t old_ino = StatOf(target_).st_ino;
    const test::ScopedSysHook hook([&](const SysCallInfo& call) {
      return call.call == c.call ? SysFault{c.err} : SysFault{};
    });
    FileReplacement r;
    const IoStatus st = Replace(r, target_, "new1");
    EXPECT_EQ(st.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(st.code, kErrWriteFailed);
    }
    EXPECT_EQ(r.in_place, c.in_place);
    EXPECT_EQ(test::ReadFileBytes(target_), c.ok ? "new1" : "old1old2");
    EXPECT_EQ(StatOf(target_).st_ino == old_ino, c.in_place || !c.ok);
    EXPECT_EQ(ModeOf(target_), 0640U);
    char value[16];
    const ssize_t n = getxattr(target_.c_str(), "user.board", value, sizeof value);
    EXPECT_EQ(n == 4 && std::memcmp(value, "kept", 4) == 0, c.attribute_kept);
    EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
    test::WriteFileBytes(target_, "old1old2");
    ASSERT_EQ(setxattr(target_.c_str(), "user.board", "kept", 4, 0), 0);
  }
}

// The system's own attributes (trusted.*, security.*) are its business: one
// that the new file cannot get does not keep the save in place. Root only,
// who may set a trusted attribute.
TEST_F(ReplaceFileTest, ASystemAttributeTheNewFileCannotGetIsLeftBehind) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may set trusted attributes";
  for (const char* name : {"trusted.board", "security.board"}) {
    SCOPED_TRACE(name);
    test::WriteFileBytes(target_, "old1old2");
    if (setxattr(target_.c_str(), name, "sys", 3, 0) != 0) {
      ADD_FAILURE() << "cannot set " << name << ": " << std::strerror(errno);
      continue;
    }
    const ino_t old_ino = StatOf(target_).st_ino;
    const test::ScopedSysHook hook([&](const SysCallInfo& call) {
      const bool refused = call.call == SysCall::kSetXattr && std::strcmp(call.path, name) == 0;
      return refused ? SysFault{EPERM} : SysFault{};
    });
    FileReplacement r;
    ASSERT_TRUE(Replace(r, target_, "new1").ok());
    EXPECT_FALSE(r.in_place);
    EXPECT_NE(StatOf(target_).st_ino, old_ino);
    EXPECT_EQ(test::ReadFileBytes(target_), "new1");
  }
}

// A list of another owner that the saving user may write: a new file would
// belong to the saving user, so the list is rewritten in place and keeps
// its owner. Run as an unprivileged user.
TEST_F(ReplaceFileTest, FileOfAnotherOwnerIsRewrittenInPlace) {
  ASSERT_EQ(chmod(target_.c_str(), 0666), 0);
  const uid_t owner = geteuid() == 0 ? 1234 : getuid();
  if (geteuid() == 0) {
    ASSERT_EQ(chown(target_.c_str(), owner, 5678), 0);
  }
  const int code = test::RunInChild({.as_nobody = true}, [&] {
    FileReplacement r;
    const IoStatus st = Replace(r, target_, "new1new2new3");
    if (!st.ok()) return 10 + st.code % 100;
    return r.in_place || geteuid() == owner ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(test::ReadFileBytes(target_), "new1new2new3");
  EXPECT_EQ(StatOf(target_).st_uid, owner);
  EXPECT_EQ(test::FileNames(dir_.path), std::vector<std::string>{"USERSNEW"});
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
    if (ro_file.context != "cannot open " + target_ + " for writing") return 2;
    if (ro_dir.context != "cannot create " + locked + "/NEW in folder " + locked) return 3;
    return ro_file.code == ro_dir.code ? ro_file.code : 4;
  });
  EXPECT_EQ(code, kErrAccessDenied);
  EXPECT_EQ(test::ReadFileBytes(target_), "old1old2");
  EXPECT_EQ(test::FileNames(dir_.path), (std::vector<std::string>{"USERSNEW", "locked"}));
  EXPECT_TRUE(test::FileNames(locked).empty());
}

// Reserving and committing need a replacement in progress; after an
// in-place commit a reservation no longer lengthens the target.
TEST_F(ReplaceFileTest, ReserveOrCommitWithoutABeginningGives103) {
  FileReplacement r;
  EXPECT_EQ(ReserveReplacement(r, kSize).code, kErrFileNotOpen);
  EXPECT_EQ(CommitReplacement(r).code, kErrFileNotOpen);
  const test::ScopedSysHook hook([](const SysCallInfo& call) {
    return call.call == SysCall::kOpenUnnamed ? SysFault{EACCES} : SysFault{};
  });
  ASSERT_TRUE(Replace(r, target_, "new1").ok());
  ASSERT_TRUE(r.in_place);
  const IoStatus reserved = ReserveReplacement(r, std::int64_t{4} * kSize);
  EXPECT_EQ(reserved.code, kErrFileNotOpen);
  EXPECT_EQ(reserved.context, "cannot write " + target_);
  const IoStatus committed = CommitReplacement(r);
  EXPECT_EQ(committed.code, kErrFileNotOpen);
  EXPECT_EQ(committed.context, "cannot write " + target_);
  EXPECT_EQ(test::ReadFileBytes(target_), "new1");
}

// Only a folder flush that fails is reported: an EIO that an earlier call
// left in errno is not taken for one.
TEST_F(ReplaceFileTest, AnErrnoLeftFromBeforeIsNoFailedFolderFlush) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    const test::ScopedSysHook hook(
        [&](const SysCallInfo& c) { return named ? NoUnnamedFiles(c) : SysFault{}; });
    FileReplacement r;
    ASSERT_TRUE(BeginReplacement(r, target_, kSize).ok());
    ASSERT_TRUE(WriteRecord(r.file, "new1").ok());
    errno = EIO;
    const IoStatus st = CommitReplacement(r);
    EXPECT_TRUE(st.ok()) << st.context;
    EXPECT_EQ(test::ReadFileBytes(target_), "new1");
  }
}

}  // namespace
}  // namespace vt
