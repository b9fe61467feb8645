// The programs on a file system without unnamed files (O_TMPFILE), as a
// board's FUSE or network share is: a bindfs mirror of a folder, mounted in
// a private mount namespace of the test's own process (root only), so the
// programs it starts see it and nobody else does. Every new list goes
// through a named temporary file there: the first start, Save, --import and
// userconv must give the same files and modes as on a local disk, and
// leave no .NAME.XXXXXX behind, also when Ctrl-C or SIGTERM ends them
// half-way.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "board_files.h"
#include "exit_cleanup.h"
#include "plain_run.h"
#include "pty_harness.h"
#include "replace_file.h"
#include "screen_model.h"
#include "sys_hook_scope.h"
#include "test_files.h"

namespace vt::test {
namespace {

constexpr const char* kBindfs = "/usr/bin/bindfs";
constexpr const char* kLists[] = {"PROT_D.DAT", "PROT_R.DAT", "PROT_S.DAT", "PROT_U.DAT"};
constexpr const char* kMenuEnd = "elete: ";

bool Mounted(const std::string& point) {
  return ReadFileBytes("/proc/self/mounts").find(" " + point + " ") != std::string::npos;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The mirror: files under mirror.path, as the programs see them, lie in
// disk.path. The tests change files only through the mirror (the kernel
// keeps what it learnt of a name for a while) and read them in either.
// SetUp skips the test where the mirror cannot be made.
class NoUnnamedFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "a FUSE mount in a private namespace needs root";
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here";
    if (access(kBindfs, X_OK) != 0) GTEST_SKIP() << "bindfs is not installed";
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    server_ = fork();
    ASSERT_GE(server_, 0);
    if (server_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // goes with the test, whatever ends it
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      execl(kBindfs, kBindfs, "-f", "-s", "-o", "hard_remove", disk_.path.c_str(),
            mirror_.path.c_str(), nullptr);
      _exit(127);
    }
    for (int i = 0; i < 500 && !Mounted(mirror_.path); ++i) {
      if (waitpid(server_, nullptr, WNOHANG) == server_) {
        server_ = -1;
        GTEST_SKIP() << "bindfs could not mount here (FUSE refused in this namespace)";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(Mounted(mirror_.path)) << "bindfs did not come up";
    const int fd = open(mirror_.path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      GTEST_SKIP() << "this bindfs makes unnamed files: nothing to test";
    }
    ASSERT_EQ(errno, EOPNOTSUPP) << std::strerror(errno);
    ASSERT_EQ(chmod(disk_.path.c_str(), 0755), 0);
  }

  void TearDown() override {
    umask(old_umask_);
    if (server_ <= 0) return;
    umount2(mirror_.path.c_str(), MNT_DETACH);
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }

  // Runs program in the mirror (or in a plain folder) under umask, with
  // keys typed as steps; gives the ended child.
  static PtyChild Run(const std::string& dir, std::vector<std::string> argv,
                      const std::vector<std::pair<std::string, std::string>>& steps,
                      mode_t mask = 022) {
    PtyChild child;
    PtyOptions options = RunIn(argv.front(), dir);
    options.argv = std::move(argv);
    const mode_t before = umask(mask);
    const bool started = StartInPty(child, options);
    umask(before);
    EXPECT_TRUE(started);
    std::size_t from = 0;
    EXPECT_TRUE(DriveSteps(child, from, steps)) << child.output;
    EXPECT_TRUE(WaitForExit(child, 10000)) << ScreenText(RenderScreen(child.output));
    return child;
  }

  // The board's files with their bytes and modes, nothing else in the
  // folder: a temporary file left over shows.
  static std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> out;
    for (const std::string& name : FileNames(dir)) {
      const std::string path = std::string(dir).append("/").append(name);
      out.push_back(std::string(name)
                        .append(" ")
                        .append(std::to_string(ModeOf(path)))
                        .append(" ")
                        .append(std::to_string(std::hash<std::string>{}(ReadFileBytes(path)))));
    }
    return out;
  }

  TempDir disk_;
  TempDir mirror_;
  TempDir local_;  // the same run on a plain folder, for comparison
  pid_t server_ = -1;
  mode_t old_umask_ = umask(022);
};

// The mirror is a FUSE mount: the editor tells only that its lock does not
// reach other mounts.
const std::string kMirrorNotice =
    "protedit: PROT_S.DAT lies on fuse, whose locks do not reach other mounts or machines: "
    "another editor there is not kept out.\n";

// The first start makes the four lists through named temporary files, each
// with the mode a plain create gives under the umask: none of them sees a
// umask that an earlier one changed.
TEST_F(NoUnnamedFilesTest, FirstStartMakesFourListsWithTheModesOfTheUmask) {
  const std::vector<std::pair<std::string, std::string>> keys = {{"Batch Down: ", "s"},
                                                                 {kMenuEnd, "Q"}};
  for (const mode_t mask : {mode_t{027}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    for (const char* list : kLists) {
      (void)unlink((mirror_.path + "/" + list).c_str());
      (void)unlink((local_.path + "/" + list).c_str());
    }
    const PtyChild child = Run(mirror_.path, {ProteditPath()}, keys, mask);
    EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
    EXPECT_EQ(child.stderr_text, kMirrorNotice);
    for (const char* list : kLists) {
      EXPECT_EQ(ModeOf(disk_.path + "/" + list), 0666 & ~mask) << list;
    }
    const PtyChild local = Run(local_.path, {ProteditPath()}, keys, mask);
    EXPECT_EQ(local.exit_code, 0);
    EXPECT_EQ(Listing(disk_.path), Listing(local_.path));
    EXPECT_EQ(FileNames(disk_.path).size(), 4u);
  }
}

// Save replaces the list through a named temporary file: the new content,
// the old file's mode, no other file.
TEST_F(NoUnnamedFilesTest, SaveReplacesTheListAndKeepsItsMode) {
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"Batch Down: ", "s"}, {kMenuEnd, "D"}, {"[#]: ", "1\r"},      {"from list? ", "y"},
      {kMenuEnd, "S"},       {kMenuEnd, "Q"}, {"Save Changes?", "n"}};
  for (const std::string& dir : {mirror_.path, local_.path}) {
    WriteProtocolFiles(dir);
    ASSERT_EQ(chmod((dir + "/PROT_S.DAT").c_str(), 0604), 0);
  }
  const PtyChild child = Run(mirror_.path, {ProteditPath()}, keys);
  EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
  EXPECT_EQ(child.stderr_text, kMirrorNotice);
  EXPECT_EQ(ReadFileBytes(disk_.path + "/PROT_S.DAT").size(), 107u);
  EXPECT_EQ(ModeOf(disk_.path + "/PROT_S.DAT"), 0604u);
  EXPECT_EQ(Run(local_.path, {ProteditPath()}, keys).exit_code, 0);
  EXPECT_EQ(Listing(disk_.path), Listing(local_.path));
}

// --import onto an existing list keeps its mode; onto a missing one makes
// it with the umask's mode.
TEST_F(NoUnnamedFilesTest, ImportWritesTheListThroughANamedTemporaryFile) {
  WriteProtocolFiles(local_.path);
  PlainRunOptions exported;
  exported.argv = {ProteditPath(), "--export", "PROT_D.DAT"};
  exported.cwd = local_.path;
  exported.stdout_mode = StdoutMode::kCaptured;
  const std::string doc = RunPlain(exported).stdout_text;
  ASSERT_FALSE(doc.empty());
  for (const std::string& dir : {mirror_.path, local_.path}) {
    WriteProtocolFiles(dir);
    ASSERT_EQ(chmod((dir + "/PROT_S.DAT").c_str(), 0604), 0);
    ASSERT_EQ(unlink((dir + "/PROT_U.DAT").c_str()), 0);
    WriteFileBytes(dir + "/doc.toml", doc);
  }
  for (const auto& [list, mode] :
       {std::pair{"PROT_S.DAT", 0604u}, std::pair{"PROT_U.DAT", 0640u}}) {
    SCOPED_TRACE(list);
    for (const std::string& dir : {mirror_.path, local_.path}) {
      const PtyChild child = Run(dir, {ProteditPath(), "--import", list, "doc.toml"}, {}, 027);
      EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
    }
    EXPECT_EQ(ModeOf(disk_.path + "/" + list), mode);
    EXPECT_EQ(ReadFileBytes(disk_.path + "/" + list), ReadFileBytes(local_.path + "/" + list));
  }
  EXPECT_EQ(Listing(disk_.path), Listing(local_.path));
  EXPECT_EQ(FileNames(disk_.path),
            (std::vector<std::string>{"PROT_D.DAT", "PROT_R.DAT", "PROT_S.DAT", "PROT_U.DAT",
                                      "doc.toml"}));
}

// userconv makes USERSNEW through a named temporary file: the same bytes
// as on a local disk, the umask's mode, nothing else left.
TEST_F(NoUnnamedFilesTest, UserconvMakesUsersNew) {
  WriteUsers(mirror_.path, 250);
  WriteUsers(local_.path, 250);
  const PtyChild child = Run(mirror_.path, {UserconvPath()}, {}, 027);
  EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
  EXPECT_EQ(child.stderr_text, "");
  EXPECT_EQ(ModeOf(disk_.path + "/USERSNEW"), 0640u);
  EXPECT_EQ(Run(local_.path, {UserconvPath()}, {}, 027).exit_code, 0);
  EXPECT_EQ(Listing(disk_.path), Listing(local_.path));
}

// Ctrl-C and SIGTERM while userconv converts, at random moments: USERS as
// it was, USERSNEW either not there or whole, and no temporary file left.
TEST_F(NoUnnamedFilesTest, CtrlCOrSigtermHalfWayLeavesNoTemporaryFile) {
  constexpr int kRecords = 20000;
  WriteUsers(local_.path, kRecords);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Run(local_.path, {UserconvPath()}, {}).exit_code, 0);
  const long took = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - started)
                                          .count());
  const std::string users = ReadFileBytes(local_.path + "/USERS");
  const std::string converted = ReadFileBytes(local_.path + "/USERSNEW");
  std::mt19937 random(std::random_device{}());
  for (const bool ctrl_c : {true, false}) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(ctrl_c ? "Ctrl-C" : "SIGTERM") + ", round " + std::to_string(round));
      (void)unlink((mirror_.path + "/USERSNEW").c_str());
      WriteFileBytes(mirror_.path + "/USERS", users);
      PtyChild child;
      ASSERT_TRUE(StartInPty(child, RunIn(UserconvPath(), mirror_.path)));
      ASSERT_TRUE(WaitForOutput(child, "1.25 format", 20000)) << child.output;
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<long>(0, took)(random)));
      if (ctrl_c) {
        TypeKeys(child, "\x03");
      } else {
        SignalChild(child, SIGTERM);
      }
      ASSERT_TRUE(WaitForExit(child, 30000));
      EXPECT_TRUE(child.exit_code == (ctrl_c ? 255 : 128 + SIGTERM) || child.exit_code == 0)
          << child.exit_code << ", signal " << child.term_signal << ": " << child.stderr_text;
      EXPECT_EQ(ReadFileBytes(disk_.path + "/USERS"), users);
      const std::vector<std::string> names = FileNames(disk_.path);
      if (names.size() == 2) {
        EXPECT_EQ(ReadFileBytes(disk_.path + "/USERSNEW"), converted);
      } else {
        EXPECT_EQ(names, std::vector<std::string>{"USERS"}) << child.stderr_text;
        EXPECT_NE(child.exit_code, 0);
      }
    }
  }
}

// A temporary name that another program makes just before the create
// (the mount answers EEXIST itself): another name is taken, that file is
// left alone, also by the signal paths, and the list is replaced.
TEST_F(NoUnnamedFilesTest, ATakenTemporaryNameIsLeftToItsOwner) {
  WriteFileBytes(mirror_.path + "/LIST", "old1");
  std::string taken;
  const ScopedSysHook hook([&](const SysCallInfo& c) {
    if (c.call == SysCall::kMakeTemp && taken.empty()) {
      taken = c.path;
      WriteFileBytes(mirror_.path + "/" + taken, "theirs");
    }
    return SysFault{};
  });
  FileReplacement r;
  ASSERT_TRUE(BeginReplacement(r, mirror_.path + "/LIST", 4).ok());
  EXPECT_FALSE(r.unnamed);
  EXPECT_NE(r.temp_name, taken);
  ASSERT_TRUE(WriteRecord(r.file, "new1").ok());
  RemoveCleanupPaths();  // a signal now: only our own temporary file goes
  EXPECT_EQ(ReadFileBytes(disk_.path + "/" + taken), "theirs");
  EXPECT_EQ(FileNames(disk_.path), (std::vector<std::string>{taken, "LIST"}));
  ASSERT_TRUE(BeginReplacement(r, mirror_.path + "/LIST", 4).ok());
  ASSERT_TRUE(WriteRecord(r.file, "new1").ok());
  ASSERT_TRUE(CommitReplacement(r).ok());
  EXPECT_EQ(ReadFileBytes(disk_.path + "/LIST"), "new1");
  EXPECT_EQ(ReadFileBytes(disk_.path + "/" + taken), "theirs");
  EXPECT_EQ(FileNames(disk_.path), (std::vector<std::string>{taken, "LIST"}));
}

}  // namespace
}  // namespace vt::test
