// The whole program on a pseudo-terminal, in a fresh directory each time:
// the console text, USERSNEW byte for byte, a USERS converted already,
// --check, and the failures (missing or
// unreadable USERS, USERSNEW not creatable, a full disk, standard output
// closed, Ctrl-C), after
// which USERSNEW is as it was and no temporary file is left behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "check_run.h"
#include "conversion_run.h"
#include "folder_child.h"
#include "pty_harness.h"
#include "screen_model.h"
#include "sys_hook_scope.h"
#include "test_files.h"
#include "test_records.h"

namespace vt {
namespace {

using test::ExpectedUsersNew;
using test::PatternUsersFile;

const char kIntro[] = "This program converts a Vantorel 1.21 userlist to the 1.25 format\n";
const char kAdvice[] =
    "Note: The file: USERS should be copied to a backup directory.\n"
    "      The file: USERSNEW should be renamed to USERS in your BBS directory\n";

// The screen of a successful run over count records.
std::string SuccessScreen(long long count) {
  std::string s = std::string(kIntro) + "\n\n";
  for (long long k = 0; k < count; k += 10) s += "User #" + std::to_string(k) + "\n";
  return s + "\n\n" + kAdvice;
}

class ConversionRunTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir.path + "/" + name; }

  // Runs userconv in dir to its end; the screen text is in screen.
  void Run(test::PtyOptions options = {}) {
    if (options.argv.empty()) options.argv = {USERCONV_PROGRAM};
    options.cwd = dir.path;
    ASSERT_TRUE(test::StartInPty(child, options));
    ASSERT_TRUE(test::WaitForExit(child, 60000));
    screen = test::ScreenText(test::RenderScreen(child.output));
    while (screen.size() >= 2 && screen.ends_with("\n\n")) screen.pop_back();
  }

  // Runs as uid 65534 when the suite runs as root, so a permission failure
  // happens there too; the program is copied where that user can reach it.
  void RunUnprivileged(const std::vector<std::string>& args = {}) {
    test::PtyOptions options;
    options.argv = {USERCONV_PROGRAM};
    if (geteuid() == 0) {
      options.argv = {test::CopyProgramInto(USERCONV_PROGRAM, program_dir.path)};
      options.uid = 65534;
    }
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    Run(options);
  }

  // The names in dir, so a left-over temporary file shows.
  std::set<std::string> Files() const {
    const std::vector<std::string> names = test::FileNames(dir.path);
    return {names.begin(), names.end()};
  }

  // A failed run: the report with its number, no progress or advice lines.
  void ExpectFailure(int number) {
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.exit_code, number);
    char report[32];
    std::snprintf(report, sizeof report, "Runtime error %03d at ", number);
    EXPECT_TRUE(screen.starts_with(std::string(kIntro) + "\n" + report)) << screen;
    EXPECT_EQ(screen.find("Note:"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("User #"), std::string::npos) << screen;
  }

  test::TempDir dir;
  test::TempDir program_dir;
  test::PtyChild child;
  std::string screen;
};

class RecordCountTest : public ConversionRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(RecordCountTest, ConvertsEveryRecordWithAProgressLineEveryTen) {
  const std::string users = PatternUsersFile(GetParam(), 1);
  test::WriteFileBytes(Path("USERS"), users);
  Run();
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(screen, SuccessScreen(GetParam()));
  // The last line ends too, so the shell's prompt gets a line of its own.
  EXPECT_TRUE(child.output.ends_with("in your BBS directory\r\n")) << child.output;
  const std::string users_new = test::ReadFileBytes(Path("USERSNEW"));
  EXPECT_EQ(users_new.size(), static_cast<std::size_t>(GetParam()) * kUserRecord125Size);
  EXPECT_TRUE(users_new == ExpectedUsersNew(users));
  EXPECT_TRUE(test::ReadFileBytes(Path("USERS")) == users);
  EXPECT_EQ(Files(), (std::set<std::string>{"USERS", "USERSNEW"}));
}

INSTANTIATE_TEST_SUITE_P(Counts, RecordCountTest, ::testing::Values(0, 1, 10, 25));

TEST_F(ConversionRunTest, LeavesOutATrailingPartialRecordAndNamesItsSize) {
  const std::string whole = PatternUsersFile(3, 2);
  const std::string users = whole + PatternUsersFile(1, 9).substr(0, 100);
  test::WriteFileBytes(Path("USERS"), users);
  Run();
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(screen, SuccessScreen(3));
  EXPECT_EQ(child.stderr_text,
            "userconv: the last 100 bytes of USERS are not a whole record; they were not "
            "converted\n");
  EXPECT_TRUE(test::ReadFileBytes(Path("USERSNEW")) == ExpectedUsersNew(whole));
  EXPECT_TRUE(test::ReadFileBytes(Path("USERS")) == users);
}

// A USERS of 1.25 records (a list converted and put in place already) is
// refused before any console line, and USERSNEW stays as it was; --force
// converts it as 1.21 records, the rest named as a partial record.
TEST_F(ConversionRunTest, UsersOfTheNewLayoutIsRefusedUnlessForced) {
  const std::string users = PatternUsersFile(6, 4).substr(0, std::size_t{5} * kUserRecord125Size);
  test::WriteFileBytes(Path("USERS"), users);
  for (const bool had_users_new : {false, true}) {
    SCOPED_TRACE(had_users_new);
    if (had_users_new) test::WriteFileBytes(Path("USERSNEW"), "the previous list");
    Run();
    EXPECT_EQ(child.exit_code, 1);
    EXPECT_EQ(screen, "");
    EXPECT_EQ(child.stderr_text,
              "userconv: USERS holds 5 records of the release 1.25 layout (797 bytes); it is "
              "converted already; userconv --force converts it as release 1.21 records all the "
              "same\n");
    if (had_users_new) {
      EXPECT_EQ(test::ReadFileBytes(Path("USERSNEW")), "the previous list");
      EXPECT_EQ(Files(), (std::set<std::string>{"USERS", "USERSNEW"}));
    } else {
      EXPECT_EQ(Files(), (std::set<std::string>{"USERS"}));
    }
  }

  test::PtyOptions options;
  options.argv = {USERCONV_PROGRAM, "--force"};
  Run(options);
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(screen, SuccessScreen(5));
  EXPECT_EQ(child.stderr_text,
            "userconv: the last 15 bytes of USERS are not a whole record; they were not "
            "converted\n");
  EXPECT_TRUE(test::ReadFileBytes(Path("USERSNEW")) == ExpectedUsersNew(users));
}

// 794 * 797 bytes are whole records of both layouts: converted as 1.21.
TEST_F(ConversionRunTest, LengthOfBothLayoutsConverts) {
  const std::string users = PatternUsersFile(kUserRecord125Size, 6);
  test::WriteFileBytes(Path("USERS"), users);
  Run();
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(child.stderr_text, "");
  EXPECT_EQ(screen, SuccessScreen(kUserRecord125Size));
  EXPECT_TRUE(test::ReadFileBytes(Path("USERSNEW")) == ExpectedUsersNew(users));
}

// --check reads USERS and writes nothing; its lines and status.
TEST_F(ConversionRunTest, CheckReportsOnUsersAndWritesNoFile) {
  struct Case {
    const char* what;
    std::string users;
    int status;
    std::string lines;
  };
  std::string damaged = test::WellFormedUsersFile(4, 3);
  damaged[std::size_t{2} * kUserRecord121Size] = static_cast<char>(200);  // record 3's Text1
  const Case cases[] = {
      {"clean", test::WellFormedUsersFile(4, 3), 0,
       "USERS: 4 records of 794 bytes (release 1.21)\n"},
      {"record 3's Text1 of 200", damaged + "xyz", 1,
       "USERS: 4 records of 794 bytes (release 1.21)\n"
       "USERS ends with 3 bytes that are not a whole record\n"
       "record 3: Text1 claims 200 characters, its field holds 30\n"},
      {"release 1.25", PatternUsersFile(5, 3).substr(0, std::size_t{4} * kUserRecord125Size), 1,
       "USERS: 4 records of 797 bytes (release 1.25): converted already\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFileBytes(Path("USERS"), c.users);
    test::PtyOptions options;
    options.argv = {USERCONV_PROGRAM, "--check"};
    Run(options);
    EXPECT_EQ(child.exit_code, c.status);
    EXPECT_EQ(screen, c.lines);
    EXPECT_EQ(child.stderr_text, "");
    EXPECT_EQ(Files(), (std::set<std::string>{"USERS"}));
  }
}

// The check's output is a report another program may read: the failure
// report goes to standard error with its line, standard output stays empty.
TEST_F(ConversionRunTest, CheckOfAMissingOrUnreadableUsersReportsOnStandardError) {
  struct Case {
    bool users;
    int status;
    const char* err;
  };
  for (const Case& c : {Case{false, 2,
                             "Runtime error 002 at 0002:0052.\n"
                             "userconv: cannot open USERS: No such file or directory\n"},
                        Case{true, 5,
                             "Runtime error 005 at 0002:0052.\n"
                             "userconv: cannot open USERS: Permission denied\n"}}) {
    SCOPED_TRACE(c.status);
    if (c.users) {
      test::WriteFileBytes(Path("USERS"), PatternUsersFile(3, 5));
      ASSERT_EQ(chmod(Path("USERS").c_str(), 0), 0);
    }
    RunUnprivileged({"--check"});
    EXPECT_EQ(child.exit_code, c.status);
    EXPECT_EQ(screen, "");
    EXPECT_EQ(child.stderr_text, c.err);
    EXPECT_EQ(Files().size(), c.users ? 1U : 0U);
  }
}

TEST_F(ConversionRunTest, ReplacesAnExistingUsersNew) {
  const std::string users = PatternUsersFile(2, 3);
  test::WriteFileBytes(Path("USERS"), users);
  test::WriteFileBytes(Path("USERSNEW"), std::string(5000, 'x'));
  Run();
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_TRUE(test::ReadFileBytes(Path("USERSNEW")) == ExpectedUsersNew(users));
  EXPECT_EQ(Files(), (std::set<std::string>{"USERS", "USERSNEW"}));
}

// What belongs to an existing USERSNEW stays: replaced (as root, owner and
// group kept on the new file), or rewritten in place where a second hard
// link would otherwise keep the old list.
TEST_F(ConversionRunTest, AnExistingUsersNewKeepsItsOwnerGroupAndHardLinks) {
  const std::string users = PatternUsersFile(12, 3);
  test::WriteFileBytes(Path("USERS"), users);
  test::WriteFileBytes(Path("USERSNEW"), std::string(50000, 'x'));
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(Path("USERSNEW").c_str(), 1234, 5678), 0);
  }
  Run();
  EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
  EXPECT_TRUE(test::ReadFileBytes(Path("USERSNEW")) == ExpectedUsersNew(users));
  struct stat st {};
  ASSERT_EQ(stat(Path("USERSNEW").c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234U);
    EXPECT_EQ(st.st_gid, 5678U);
  }

  ASSERT_EQ(link(Path("USERSNEW").c_str(), Path("OTHER").c_str()), 0);
  const std::string more = PatternUsersFile(3, 8);
  test::WriteFileBytes(Path("USERS"), more);
  Run();
  EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
  EXPECT_EQ(child.stderr_text, "");
  EXPECT_TRUE(test::ReadFileBytes(Path("USERSNEW")) == ExpectedUsersNew(more));
  EXPECT_TRUE(test::ReadFileBytes(Path("OTHER")) == ExpectedUsersNew(more));
}

// USERS is only read: one the user may read but not write, of another
// owner, converts.
TEST_F(ConversionRunTest, ReadOnlyUsersOfAnotherOwnerConverts) {
  const std::string users = PatternUsersFile(4, 6);
  test::WriteFileBytes(Path("USERS"), users);
  ASSERT_EQ(chmod(Path("USERS").c_str(), 0444), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(Path("USERS").c_str(), 1234, 1234), 0);
  }
  RunUnprivileged();
  EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
  EXPECT_EQ(screen, SuccessScreen(4));
  EXPECT_TRUE(test::ReadFileBytes(Path("USERSNEW")) == ExpectedUsersNew(users));
}

// A USERS or USERSNEW that is no regular file: refused with 5 and a line
// that says what it is; nothing is created, no device is touched.
TEST_F(ConversionRunTest, BoardFilesThatAreNoRegularFilesAreRefused) {
  struct Case {
    const char* name;
    const char* link_to;  // nullptr: a FIFO
    const char* line;
  };
  const Case cases[] = {
      {"USERS", nullptr, "userconv: USERS is not a regular file (FIFO)\n"},
      {"USERS", "/dev/zero",
       "userconv: USERS is not a regular file (symbolic link to a character device)\n"},
      {"USERSNEW", "/dev/null",
       "userconv: USERSNEW is not a regular file (symbolic link to a character device)\n"},
      {"USERSNEW", "../made",
       "userconv: USERSNEW is not a regular file (dangling symbolic link)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    unlink(Path("USERS").c_str());
    unlink(Path("USERSNEW").c_str());
    if (std::string(c.name) == "USERSNEW")
      test::WriteFileBytes(Path("USERS"), PatternUsersFile(2, 1));
    if (c.link_to == nullptr) {
      ASSERT_EQ(mkfifo(Path(c.name).c_str(), 0666), 0);
    } else {
      ASSERT_EQ(symlink(c.link_to, Path(c.name).c_str()), 0);
    }
    const std::set<std::string> before = Files();
    Run();
    ExpectFailure(5);
    EXPECT_EQ(child.stderr_text, c.line);
    EXPECT_EQ(Files(), before);
    EXPECT_FALSE(test::FileExists(dir.path + "/../made"));
  }
  struct stat st {};
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// The conversion in a child of this process with the system-call layer
// watched; the order is checked as the run ends (it ends by exit).
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
test::CallTrace* order_trace = nullptr;
int order_fd = -1;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

void WriteOrderCheck() {
  std::string result = test::CheckReplacementOrder(*order_trace);
  result = result.empty() ? "in order" : result + "\n" + order_trace->Text();
  [[maybe_unused]] const ssize_t n = write(order_fd, result.data(), result.size());
}

TEST_F(ConversionRunTest, WritesFlushesRenamesThenFlushesTheFolderAndKeepsTheOwner) {
  test::WriteFileBytes(Path("USERS"), PatternUsersFile(30, 4));
  test::WriteFileBytes(Path("USERSNEW"), "the previous list");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(Path("USERSNEW").c_str(), 1234, 5678), 0);
  }
  int result_pipe[2];
  ASSERT_EQ(pipe(result_pipe), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(result_pipe[0]);
    if (chdir(dir.path.c_str()) != 0) _exit(120);
    order_trace = new test::CallTrace;
    order_fd = result_pipe[1];
    std::atexit(WriteOrderCheck);
    new test::ScopedSysHook(order_trace->Recorder());  // for the rest of the run
    auto* run = new ConversionRun;
    StartConsole(run->console, {.program_name = "userconv",
                                .out_fd = open("/dev/null", O_WRONLY),
                                .take_terminal = false});
    RunConversion(*run);
  }
  close(result_pipe[1]);
  std::string result;
  char buf[4096];
  for (ssize_t n; (n = read(result_pipe[0], buf, sizeof buf)) > 0;) result.append(buf, n);
  close(result_pipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(result, "in order");
  EXPECT_TRUE(test::ReadFileBytes(Path("USERSNEW")) == ExpectedUsersNew(PatternUsersFile(30, 4)));
  struct stat st {};
  ASSERT_EQ(stat(Path("USERSNEW").c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234U);
    EXPECT_EQ(st.st_gid, 5678U);
  }
}

TEST_F(ConversionRunTest, ConvertsMoreRecordsThanASixteenBitCountHolds) {
  const std::string users = PatternUsersFile(40000, 4);
  test::WriteFileBytes(Path("USERS"), users);
  Run();
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(screen, SuccessScreen(40000));
  EXPECT_TRUE(test::ReadFileBytes(Path("USERSNEW")) == ExpectedUsersNew(users));
}

TEST_F(ConversionRunTest, MissingUsersFailsWithTwoAndLeavesUsersNewAlone) {
  test::WriteFileBytes(Path("USERSNEW"), "the previous list");
  Run();
  ExpectFailure(2);
  EXPECT_NE(child.stderr_text.find("USERS"), std::string::npos) << child.stderr_text;
  EXPECT_EQ(test::ReadFileBytes(Path("USERSNEW")), "the previous list");
  EXPECT_EQ(Files(), (std::set<std::string>{"USERSNEW"}));
}

TEST_F(ConversionRunTest, UnreadableUsersFailsWithFive) {
  test::WriteFileBytes(Path("USERS"), PatternUsersFile(3, 5));
  ASSERT_EQ(chmod(Path("USERS").c_str(), 0), 0);
  RunUnprivileged();
  ExpectFailure(5);
  EXPECT_EQ(Files(), (std::set<std::string>{"USERS"}));
}

TEST_F(ConversionRunTest, UsersNewThatCannotBeCreatedFailsWithFive) {
  test::WriteFileBytes(Path("USERS"), PatternUsersFile(3, 6));
  ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
  RunUnprivileged();
  chmod(dir.path.c_str(), 0777);
  ExpectFailure(5);
  EXPECT_EQ(child.stderr_text,
            "userconv: cannot create USERSNEW in folder " + dir.path + ": Permission denied\n");
  EXPECT_EQ(Files(), (std::set<std::string>{"USERS"}));
}

// A full disk, as a file-size limit on the child: the write of the records
// stops part-way.
class FullDiskTest : public ConversionRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FullDiskTest, FailsWithOneHundredOneAndLeavesNoPartialFile) {
  const bool had_users_new = GetParam();
  test::WriteFileBytes(Path("USERS"), PatternUsersFile(25, 7));
  if (had_users_new) test::WriteFileBytes(Path("USERSNEW"), "the previous list");
  test::PtyOptions options;
  options.file_size_limit = 10 * kUserRecord125Size + 100;
  Run(options);
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exit_code, 101);
  EXPECT_NE(screen.find("Runtime error 101 at "), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Note:"), std::string::npos) << screen;
  if (had_users_new) {
    EXPECT_EQ(test::ReadFileBytes(Path("USERSNEW")), "the previous list");
    EXPECT_EQ(Files(), (std::set<std::string>{"USERS", "USERSNEW"}));
  } else {
    EXPECT_EQ(Files(), (std::set<std::string>{"USERS"}));
  }
}

INSTANTIATE_TEST_SUITE_P(UsersNewBefore, FullDiskTest, ::testing::Bool());

// The operator's own file-size limit, with SIGXFSZ at its default as a shell
// leaves it: the run still ends through the report, not killed by the signal.
TEST_F(ConversionRunTest, FileSizeLimitOfTheShellFailsWithOneHundredOne) {
  const char* prlimit = access("/usr/bin/prlimit", X_OK) == 0 ? "/usr/bin/prlimit" : "/bin/prlimit";
  ASSERT_EQ(access(prlimit, X_OK), 0)
      << "prlimit missing: scripts/install-deps installs util-linux";
  test::WriteFileBytes(Path("USERS"), PatternUsersFile(25, 13));
  test::WriteFileBytes(Path("USERSNEW"), "the previous list");
  test::PtyOptions options;
  options.argv = {prlimit, "--fsize=" + std::to_string(10 * kUserRecord125Size + 100),
                  USERCONV_PROGRAM};
  Run(options);
  EXPECT_EQ(child.term_signal, 0);
  EXPECT_EQ(child.exit_code, 101);
  EXPECT_NE(screen.find("Runtime error 101 at "), std::string::npos) << screen;
  EXPECT_EQ(test::ReadFileBytes(Path("USERSNEW")), "the previous list");
  EXPECT_EQ(Files(), (std::set<std::string>{"USERS", "USERSNEW"}));
}

// The screen of a full disk is that of a run of one record at a time: the
// progress lines up to the record whose write fails, none after it, also
// when the failure comes past the first few hundred records.
struct FullDiskCase {
  int records;  // in USERS
  int fitting;  // whole 1.25 records the disk takes
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
  *os << c.records << " records, room for " << c.fitting;
}

class FullDiskProgressTest : public ConversionRunTest,
                             public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDiskProgressTest, ShowsTheProgressLinesUpToTheFailedRecord) {
  const FullDiskCase& c = GetParam();
  test::WriteFileBytes(Path("USERS"), PatternUsersFile(c.records, 12));
  test::PtyOptions options;
  options.file_size_limit = c.fitting * kUserRecord125Size + 100;
  options.rows = 60;
  Run(options);
  EXPECT_EQ(child.exit_code, 101);
  std::string expected = std::string(kIntro) + "\n\n";
  for (int k = 0; k <= c.fitting; k += 10) expected += "User #" + std::to_string(k) + "\n";
  expected += "Runtime error 101 at ";
  EXPECT_TRUE(screen.starts_with(expected)) << screen;
}

INSTANTIATE_TEST_SUITE_P(Records, FullDiskProgressTest,
                         ::testing::Values(FullDiskCase{25, 10}, FullDiskCase{25, 19},
                                           FullDiskCase{300, 263}),
                         [](const ::testing::TestParamInfo<FullDiskCase>& param_info) {
                           return std::to_string(param_info.param.records) + "RecordsRoomFor" +
                                  std::to_string(param_info.param.fitting);
                         });

// Standard output closed: the console's first write fails (101), whether
// it comes part-way through (many records) or at the end (few), and the
// progress lines never end up in USERSNEW.
class ClosedOutputTest : public ConversionRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClosedOutputTest, FailsWithOneHundredOneAndLeavesUsersNewAlone) {
  test::WriteFileBytes(Path("USERS"), PatternUsersFile(GetParam(), 8));
  test::WriteFileBytes(Path("USERSNEW"), "the previous list");
  test::PtyOptions options;
  options.stdout_closed = true;
  Run(options);
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exit_code, 101);
  EXPECT_NE(child.stderr_text.find("Runtime error 101 at "), std::string::npos)
      << child.stderr_text;
  EXPECT_EQ(test::ReadFileBytes(Path("USERSNEW")), "the previous list");
  EXPECT_EQ(Files(), (std::set<std::string>{"USERS", "USERSNEW"}));
}

INSTANTIATE_TEST_SUITE_P(Counts, ClosedOutputTest, ::testing::Values(25, 40000));

// Ctrl-C part-way through (the new file may be unnamed, so nothing shows
// beside USERS while it is written): the child is held in the middle of the run by a
// terminal that is not read (a sparse USERS too long for its progress lines
// to fit the terminal's buffer), then interrupted.
TEST_F(ConversionRunTest, CtrlCRemovesTheTemporaryFile) {
  {
    const int fd = open(Path("USERS").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 200000LL * 794), 0);
    close(fd);
  }
  test::PtyOptions options;
  options.argv = {USERCONV_PROGRAM};
  options.cwd = dir.path;
  ASSERT_TRUE(test::StartInPty(child, options));
  ASSERT_TRUE(test::WaitForOutput(child, "User #10\r\n"));
  test::SignalChild(child, SIGINT);
  ASSERT_TRUE(test::WaitForExit(child, 60000));
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exit_code, 255);
  EXPECT_EQ(Files(), (std::set<std::string>{"USERS"}));
}

// The outcome of a run in a child process with hook on the system-call
// layer: its status (-1 when it did not end within 10 s) and what it wrote.
using HookedRun = test::FolderChildResult;

// signal_paths: the program's own signal handlers installed, as at a real
// start.
HookedRun RunWithHook(const std::string& dir, const std::string& scratch,
                      const test::ScopedSysHook::Fn& hook, bool check = false,
                      bool signal_paths = false) {
  return test::RunInFolderChild(dir, scratch, [&] {
    const test::ScopedSysHook scoped(hook);
    const ConsoleSetup setup{.program_name = "userconv", .take_terminal = signal_paths};
    if (check) {
      UsersCheck users_check;
      StartConsole(users_check.console, setup);
      RunCheck(users_check);
    }
    ConversionRun run;
    StartConsole(run.console, setup);
    RunConversion(run);
  });
}

// True when the call reads the file with the given status.
bool ReadsFile(const SysCallInfo& c, const struct stat& file) {
  struct stat st {};
  return c.call == SysCall::kRead && fstat(c.fd, &st) == 0 && st.st_ino == file.st_ino &&
         st.st_dev == file.st_dev;
}

// The screen of a run that failed with number after the progress lines of
// records 0 to last. Not a terminal: the plain text, lines ending in 13 10.
std::string FailedScreenStart(std::int64_t last, int number) {
  std::string s = "This program converts a Vantorel 1.21 userlist to the 1.25 format\r\n\r\n\r\n";
  for (std::int64_t k = 0; k <= last; k += 10) s += "User #" + std::to_string(k) + "\r\n";
  return s + "Runtime error " + std::to_string(number) + " at ";
}

// USERS shrinks under the run: from the second batch on, its reads find
// the file ending in the middle of record kLast (injected through the
// system-call layer). The run ends with 100 after the progress lines up to
// that record, instead of going round for ever; USERSNEW and the folder
// stay as they were.
TEST_F(ConversionRunTest, UsersThatShrinksDuringTheRunFailsWithOneHundred) {
  constexpr std::int64_t kLast = kBatchRecords + 44;
  constexpr auto kEnd = static_cast<off_t>(kLast * kUserRecord121Size + 100);
  test::WriteFileBytes(Path("USERS"), PatternUsersFile(static_cast<int>(3 * kBatchRecords), 5));
  test::WriteFileBytes(Path("USERSNEW"), "the previous list");
  struct stat users {};
  ASSERT_EQ(stat(Path("USERS").c_str(), &users), 0);
  const HookedRun r = RunWithHook(dir.path, program_dir.path, [&](const SysCallInfo& c) {
    SysFault fault;
    if (ReadsFile(c, users)) {
      const off_t at = lseek(c.fd, 0, SEEK_CUR);
      fault.max_bytes = at < kEnd ? static_cast<std::size_t>(kEnd - at) : 0;
    }
    return fault;
  });
  ASSERT_NE(r.status, -1) << "the run did not end within 10 s";
  EXPECT_EQ(r.status, 100);
  EXPECT_TRUE(r.out.starts_with(FailedScreenStart(kLast, 100))) << r.out;
  EXPECT_EQ(r.out.find("Note:"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("USERS"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadFileBytes(Path("USERSNEW")), "the previous list");
  EXPECT_EQ(Files(), (std::set<std::string>{"USERS", "USERSNEW"}));
}

// USERS stretched by another user (a sparse 8 GiB) just after it was
// measured, as it is first read: the check and the conversion read no
// further than the records measured and report as on the file measured.
TEST_F(ConversionRunTest, UsersStretchedAsItIsReadIsTakenAsMeasured) {
  const std::string users = PatternUsersFile(25, 3);
  for (const bool check : {true, false}) {
    SCOPED_TRACE(check ? "--check" : "conversion");
    test::WriteFileBytes(Path("USERS"), users);
    unlink(Path("USERSNEW").c_str());
    const HookedRun plain = RunWithHook(
        dir.path, program_dir.path, [](const SysCallInfo&) { return SysFault{}; }, check);
    struct stat file {};
    ASSERT_EQ(stat(Path("USERS").c_str(), &file), 0);
    bool stretched = false;
    const HookedRun r = RunWithHook(
        dir.path, program_dir.path,
        [&](const SysCallInfo& c) {
          if (!stretched && ReadsFile(c, file)) {
            stretched = truncate(Path("USERS").c_str(), off_t{8} << 30) == 0;
          }
          return SysFault{};
        },
        check);
    ASSERT_EQ(stat(Path("USERS").c_str(), &file), 0);
    EXPECT_EQ(file.st_size, off_t{8} << 30) << "not stretched";
    EXPECT_EQ(r.status, plain.status);
    EXPECT_EQ(r.out, plain.out);
    if (!check) {
      EXPECT_TRUE(test::ReadFileBytes(Path("USERSNEW")) == ExpectedUsersNew(users));
    }
  }
}

// USERS shrinks as --check reads it, into the middle of record 6: the
// records read whole are checked (record 2's finding shows, record 9's
// does not), then the short read ends the check with 100 on standard
// error, before the closing lines.
TEST_F(ConversionRunTest, UsersThatShrinksAsTheCheckReadsItEndsWithOneHundred) {
  std::string users = test::WellFormedUsersFile(10, 3);
  users[std::size_t{1} * kUserRecord121Size] = static_cast<char>(200);  // record 2's Text1
  users[std::size_t{8} * kUserRecord121Size] = static_cast<char>(200);  // record 9's Text1
  test::WriteFileBytes(Path("USERS"), users);
  struct stat file {};
  ASSERT_EQ(stat(Path("USERS").c_str(), &file), 0);
  constexpr off_t kCut = 5 * kUserRecord121Size + 300;
  bool cut = false;
  const HookedRun r = RunWithHook(
      dir.path, program_dir.path,
      [&](const SysCallInfo& c) {
        if (!cut && ReadsFile(c, file)) cut = truncate(Path("USERS").c_str(), kCut) == 0;
        return SysFault{};
      },
      true);
  EXPECT_EQ(r.status, 100) << r.err;
  EXPECT_EQ(r.out,
            "USERS: 10 records of 794 bytes (release 1.21)\n"
            "record 2: Text1 claims 200 characters, its field holds 30\n");
  EXPECT_EQ(r.err,
            "Runtime error 100 at 0002:00A4.\n"
            "userconv: cannot read USERS: Short read: end of file inside a record\n");
  EXPECT_EQ(test::ReadFileBytes(Path("USERS")), users.substr(0, kCut));
  EXPECT_EQ(Files(), (std::set<std::string>{"USERS"}));
}

// Within one batch: a read that fails at a record whose number is a
// multiple of 10 still shows that record's progress line (the run reached
// it), and a write that failed before it is the failure reported, with the
// lines up to the record it failed on.
TEST_F(ConversionRunTest, ABatchReportsItsFirstFailureInRecordOrder) {
  struct Case {
    const char* name;
    std::int64_t read_ends_in;    // USERS seems to end inside this record
    std::int64_t write_fails_in;  // -1: every write succeeds
    int status;
    std::int64_t last_line;  // the last record with a progress line
  };
  const Case cases[] = {
      {"short read at record 20", 20, -1, 100, 20},
      {"failed write at record 10, short read at 20", 20, 10, 101, 10},
      {"failed write at record 19, short read at 20", 20, 19, 101, 10},
  };
  test::WriteFileBytes(Path("USERS"), PatternUsersFile(40, 9));
  struct stat users {};
  ASSERT_EQ(stat(Path("USERS").c_str(), &users), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFileBytes(Path("USERSNEW"), "the previous list");
    const auto read_end = static_cast<off_t>(c.read_ends_in * kUserRecord121Size + 100);
    const std::size_t write_room =
        c.write_fails_in < 0
            ? kSysNoCap
            : static_cast<std::size_t>(c.write_fails_in * kUserRecord125Size + 100);
    std::size_t written = 0;
    const HookedRun r = RunWithHook(dir.path, program_dir.path, [&](const SysCallInfo& call) {
      SysFault fault;
      if (ReadsFile(call, users)) {
        const off_t at = lseek(call.fd, 0, SEEK_CUR);
        fault.max_bytes = at < read_end ? static_cast<std::size_t>(read_end - at) : 0;
      } else if (call.call == SysCall::kWrite && call.fd > 2 && write_room != kSysNoCap) {
        // USERSNEW: room for write_room bytes, then a disk error.
        if (written >= write_room) return SysFault{EIO};
        fault.max_bytes = write_room - written;
        written += std::min(call.size, fault.max_bytes);
      }
      return fault;
    });
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.out.starts_with(FailedScreenStart(c.last_line, c.status))) << r.out;
    EXPECT_EQ(r.out.find("User #" + std::to_string(c.last_line + 10)), std::string::npos) << r.out;
    EXPECT_EQ(test::ReadFileBytes(Path("USERSNEW")), "the previous list");
    EXPECT_EQ(Files(), (std::set<std::string>{"USERS", "USERSNEW"}));
  }
}

// A USERSNEW with a second hard link is rewritten in place. A run that does
// not finish, failed part-way or stopped by a signal at a batch's end
// (raised as the second batch is written, so that the first is in place
// already), puts the old bytes and length back: both names hold the old
// list, and the copy of it (unnamed, or named where the folder has no
// unnamed files) is gone.
TEST_F(ConversionRunTest, AnInPlaceRunThatDoesNotFinishPutsTheOldListBack) {
  struct Case {
    const char* name;
    int sig;        // raised at the second batch's write, or 0
    int write_err;  // the second batch's write fails with it, or 0
    int status;
    bool short_users;  // USERS ends inside the second batch
    bool named;
  };
  const Case cases[] = {
      {"Ctrl-C", SIGINT, 0, 255, false, false},
      {"SIGTERM, named copy", SIGTERM, 0, 128 + SIGTERM, false, true},
      {"SIGHUP", SIGHUP, 0, 128 + SIGHUP, false, false},
      {"short read", 0, 0, 100, true, false},
      {"full disk, named copy", 0, ENOSPC, 101, false, true},
  };
  test::WriteFileBytes(Path("USERS"), PatternUsersFile(static_cast<int>(3 * kBatchRecords), 5));
  struct stat users {};
  ASSERT_EQ(stat(Path("USERS").c_str(), &users), 0);
  const auto users_end = static_cast<off_t>((kBatchRecords + 7) * kUserRecord121Size);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(Path("OTHER").c_str());
    test::WriteFileBytes(Path("USERSNEW"), "the previous list");
    ASSERT_EQ(link(Path("USERSNEW").c_str(), Path("OTHER").c_str()), 0);
    struct stat target {};
    ASSERT_EQ(stat(Path("USERSNEW").c_str(), &target), 0);
    int batch_writes = 0;
    const HookedRun r = RunWithHook(
        dir.path, program_dir.path,
        [&](const SysCallInfo& call) {
          SysFault fault;
          if (c.named && call.call == SysCall::kOpenUnnamed) return SysFault{EOPNOTSUPP};
          if (c.short_users && ReadsFile(call, users)) {
            const off_t at = lseek(call.fd, 0, SEEK_CUR);
            fault.max_bytes = at < users_end ? static_cast<std::size_t>(users_end - at) : 0;
          }
          struct stat st {};
          if (call.call == SysCall::kWrite && fstat(call.fd, &st) == 0 &&
              st.st_ino == target.st_ino && st.st_dev == target.st_dev &&
              call.size > kUserRecord125Size && ++batch_writes == 2) {
            if (c.sig != 0) raise(c.sig);
            fault.err = c.write_err;
          }
          return fault;
        },
        false, true);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(test::ReadFileBytes(Path("USERSNEW")) == "the previous list");
    EXPECT_TRUE(test::ReadFileBytes(Path("OTHER")) == "the previous list");
    EXPECT_EQ(Files(), (std::set<std::string>{"OTHER", "USERS", "USERSNEW"}));
  }
}

// Fails the nth call of kind call on a file with err: on USERS alone when
// users is given, else on any file (standard input, output and error left
// out).
test::ScopedSysHook::Fn FailNth(SysCall call, int nth, int err, const struct stat* users) {
  auto seen = std::make_shared<int>(0);
  return [=](const SysCallInfo& c) {
    if (c.call != call || (c.fd >= 0 && c.fd <= 2)) return SysFault{};
    struct stat st {};
    if (users != nullptr &&
        (fstat(c.fd, &st) != 0 || st.st_ino != users->st_ino || st.st_dev != users->st_dev)) {
      return SysFault{};
    }
    return ++*seen == nth ? SysFault{err} : SysFault{};
  };
}

// Every place that ends a run through the failure report, the conversion's
// and the check's: each prints its own location, and no two share one.
TEST_F(ConversionRunTest, EachFailurePlaceReportsItsOwnLocation) {
  struct Case {
    const char* name;
    bool check;             // userconv --check
    bool users;             // USERS is there
    bool linked_users_new;  // USERSNEW with a second name: rewritten in place
    SysCall call;           // kCount: no fault
    bool on_users;          // the fault counts calls on USERS alone
    int nth;
    int err;
    int status;
    const char* location;
    const char* why;  // standard error
  };
  // The size of USERS is its second fstat: the open checks its kind first.
  const Case cases[] = {
      {"create USERSNEW", false, true, false, SysCall::kOpenUnnamed, false, 1, EIO, 101,
       "0001:0031", "userconv: cannot create USERSNEW: Input/output error\n"},
      {"open USERS", false, false, false, SysCall::kCount, false, 1, 0, 2, "0001:0052",
       "userconv: cannot open USERS: No such file or directory\n"},
      {"size USERS", false, true, false, SysCall::kFstat, true, 2, EIO, 100, "0001:0067",
       "userconv: cannot size USERS: Input/output error\n"},
      {"reserve USERSNEW", false, true, true, SysCall::kFallocate, false, 1, ENOSPC, 101,
       "0001:0078", "userconv: cannot write USERSNEW: No space left on device\n"},
      {"copy USERSNEW", false, true, true, SysCall::kOpenUnnamed, false, 1, EIO, 101, "0001:0089",
       "userconv: cannot keep a copy of USERSNEW: Input/output error\n"},
      {"read USERS", false, true, false, SysCall::kRead, true, 1, EIO, 100, "0001:00A4",
       "userconv: cannot read USERS: Input/output error\n"},
      {"write USERSNEW", false, true, false, SysCall::kWrite, false, 1, EIO, 101, "0001:00D9",
       "userconv: cannot write USERSNEW: Input/output error\n"},
      {"commit USERSNEW", false, true, false, SysCall::kFsync, false, 1, EIO, 101, "0001:0112",
       "userconv: cannot write USERSNEW: Input/output error\n"},
      {"check: open USERS", true, false, false, SysCall::kCount, false, 1, 0, 2, "0002:0052",
       "userconv: cannot open USERS: No such file or directory\n"},
      {"check: size USERS", true, true, false, SysCall::kFstat, true, 2, EIO, 100, "0002:0067",
       "userconv: cannot size USERS: Input/output error\n"},
      {"check: read USERS", true, true, false, SysCall::kRead, true, 1, EIO, 100, "0002:00A4",
       "userconv: cannot read USERS: Input/output error\n"},
  };
  std::map<std::string, std::string> places;  // location -> the case that showed it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir here;
    struct stat users {};
    if (c.users) {
      test::WriteFileBytes(here.path + "/USERS", PatternUsersFile(30, 3));
      ASSERT_EQ(stat((here.path + "/USERS").c_str(), &users), 0);
    }
    if (c.linked_users_new) {
      test::WriteFileBytes(here.path + "/USERSNEW", "the previous list");
      ASSERT_EQ(link((here.path + "/USERSNEW").c_str(), (here.path + "/OTHER").c_str()), 0);
    }
    const HookedRun r =
        RunWithHook(here.path, program_dir.path,
                    FailNth(c.call, c.nth, c.err, c.on_users ? &users : nullptr), c.check);
    char report[48];
    std::snprintf(report, sizeof report, "Runtime error %03d at %s.", c.status, c.location);
    EXPECT_EQ(r.status, c.status);
    // The check's report goes to standard error, ahead of its line.
    if (c.check) {
      EXPECT_EQ(r.out.find("Runtime error"), std::string::npos) << r.out;
      EXPECT_EQ(r.err, std::string(report) + "\n" + c.why);
    } else {
      EXPECT_NE(r.out.find(std::string(report) + "\r\n"), std::string::npos) << r.out;
      EXPECT_EQ(r.err, c.why);
    }
    const auto [at, added] = places.emplace(c.location, c.name);
    EXPECT_TRUE(added) << "the same location as " << at->second;
  }
}

// The batches written start on their way to the disk as the run goes (the
// final flush then waits for little); a batch whose write failed does not.
TEST_F(ConversionRunTest, EachBatchWrittenStartsItsWriteback) {
  struct Case {
    const char* name;
    int failed_write;  // the write of USERSNEW that fails, 0 for none
    int writebacks;
  };
  const Case cases[] = {{"three batches", 0, 3}, {"the second write fails", 2, 1}};
  test::WriteFileBytes(Path("USERS"), PatternUsersFile(static_cast<int>(3 * kBatchRecords), 2));
  const std::string log_path = program_dir.path + "/writebacks";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run is a child process: it tells of each writeback by a byte in a file.
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    ASSERT_GE(log, 0);
    int writes = 0;
    const HookedRun r = RunWithHook(dir.path, program_dir.path, [&](const SysCallInfo& call) {
      if (call.call == SysCall::kStartWriteback) (void)!write(log, "w", 1);
      if (call.call == SysCall::kWrite && call.fd > 2 && call.fd != log &&
          ++writes == c.failed_write) {
        return SysFault{EIO};
      }
      return SysFault{};
    });
    close(log);
    EXPECT_EQ(r.status, c.failed_write == 0 ? 0 : 101) << r.err;
    EXPECT_EQ(test::ReadFileBytes(log_path).size(), static_cast<std::size_t>(c.writebacks));
  }
}

}  // namespace
}  // namespace vt
