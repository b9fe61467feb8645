// Crashes and signals at random moments while a board file is written:
// kill -9 during a replacement, an in-place rewrite and protedit's first
// start, SIGTERM during a replacement. After every try the file must hold
// its old content or the whole new content (in place: the new bytes over
// the old ones and nothing else), and no temporary file may be left where the file
// system has unnamed files (SIGTERM: none at all). Bounded: a few hundred
// tries, each as long as one run.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_files.h"
#include "test_files.h"

namespace vt::test {
namespace {

constexpr int kRecord = 107;
constexpr int kTries = 200;

std::string Records(char c, int n) { return std::string(static_cast<std::size_t>(n) * kRecord, c); }

// Starts argv in cwd with every standard stream on /dev/null.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) dup2(null_fd, fd);
    if (chdir(cwd.c_str()) != 0) _exit(120);
    execv(args[0], args.data());
    _exit(121);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The microseconds of one whole run, the longest of three.
long long RunTime(const std::vector<std::string>& argv, const std::string& cwd,
                  const std::function<void()>& setup, bool check_status = true) {
  long long longest = 0;
  for (int i = 0; i < 3; ++i) {
    setup();
    const auto start = std::chrono::steady_clock::now();
    const int status = Wait(Spawn(argv, cwd));
    if (check_status) {
      EXPECT_EQ(status, 0);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    longest = std::max<long long>(
        longest, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
  }
  return longest;
}

// The names in dir that begin with prefix (temporary files of a target).
std::vector<std::string> NamesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names = FileNames(dir);
  std::erase_if(names, [&](const std::string& name) { return !name.starts_with(prefix); });
  return names;
}

void RemoveAll(const std::string& dir, const std::vector<std::string>& names) {
  for (const std::string& n : names) unlink((dir + '/').append(n).c_str());
}

// A folder on tmpfs where there is one: a killed process leaves the same
// there (the page cache outlives it), and a flush costs nothing, so the
// kills spread over the writing instead of waiting on a disk.
struct CrashDir {
  std::string path;
  CrashDir() {
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string templ = std::string(base) + "/vt-crash-XXXXXX";
      if (mkdtemp(templ.data()) != nullptr) {
        path = templ;
        return;
      }
    }
    ADD_FAILURE() << "no folder for the crash tests";
  }
  ~CrashDir() {
    RemoveAll(path, NamesStartingWith(path, ""));
    rmdir(path.c_str());
  }
  CrashDir(const CrashDir&) = delete;
  CrashDir& operator=(const CrashDir&) = delete;
};

struct Tally {
  int tries = 0;
  int old_content = 0;
  int new_content = 0;
  int mixed = 0;    // in place only: new bytes over old ones, no other byte
  int partial = 0;  // anything else: empty, short, torn
  int leftovers = 0;
};

void Report(const char* what, const Tally& t) {
  std::printf("%s: %d tries, %d old, %d whole new, %d new over old, %d partial, %d leftovers\n",
              what, t.tries, t.old_content, t.new_content, t.mixed, t.partial, t.leftovers);
}

// Counts what a file held after a try: the old bytes, the whole new bytes,
// the first new bytes followed by the rest of the old ones, no shorter than
// the old and no longer than in_place_length (only where that is given), or
// anything else: a byte that neither held, such as a reserved zero, counts
// there.
void CountContent(Tally& t, const std::string& now, const std::string& old_bytes,
                  const std::string& new_bytes, std::size_t in_place_length = 0) {
  ++t.tries;
  if (now == old_bytes) {
    ++t.old_content;
  } else if (now == new_bytes) {
    ++t.new_content;
  } else if (in_place_length != 0 && now.size() >= old_bytes.size() &&
             now.size() <= in_place_length &&
             now.find_first_not_of('o', now.find_first_not_of('n')) == std::string::npos) {
    ++t.mixed;  // new bytes written over the old, the rest old: nothing else
  } else {
    ++t.partial;
  }
}

// Runs argv in cwd after setup, try after try, kills each run at a random
// moment within its usual length, and hands each outcome to check.
void KillAtRandom(int sig, long long run_us, const std::vector<std::string>& argv,
                  const std::string& cwd, const std::function<void()>& setup,
                  const std::function<void()>& check) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long long> delay(0, run_us + run_us / 4);
  for (int i = 0; i < kTries; ++i) {
    setup();
    const pid_t pid = Spawn(argv, cwd);
    const timespec pause{0, delay(random) * 1000};
    nanosleep(&pause, nullptr);
    kill(pid, sig);
    Wait(pid);
    // A save may outlive its killed program in a child of its own (the
    // naming calls): the test is its subreaper and waits for it too.
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    check();
  }
}

class ReplaceCrashTest : public testing::TestWithParam<std::string> {
 protected:
  // Replaces name's 3000 old records with 4000 new ones through the driver,
  // again and again, each run ended by sig at a random moment; tallies what
  // name held after each and the temporary files left beside it.
  Tally SignalDuringSaves(int sig, const std::string& name) {
    const std::string path = dir_.path + "/" + name;
    const std::string old_bytes = Records('o', 3000);
    const std::string new_bytes = Records('n', 4000);
    const std::vector<std::string> argv = {VT_REPLACE_DRIVER, GetParam(), name, "4000"};
    const auto setup = [&] { WriteFileBytes(path, old_bytes); };
    const long long run_us = RunTime(argv, dir_.path, setup);
    Tally t;
    KillAtRandom(sig, run_us, argv, dir_.path, setup, [&] {
      CountContent(t, ReadFileBytes(path), old_bytes, new_bytes);
      const std::vector<std::string> left = NamesStartingWith(dir_.path, "." + name + ".");
      t.leftovers += static_cast<int>(left.size());
      RemoveAll(dir_.path, left);
    });
    return t;
  }

  CrashDir dir_;
};

TEST_P(ReplaceCrashTest, KillNineLeavesTheOldOrTheWholeNewFile) {
  const Tally t = SignalDuringSaves(SIGKILL, "PROT_S.DAT");
  Report(("kill -9 during a save, " + GetParam()).c_str(), t);
  EXPECT_EQ(t.partial, 0);
  EXPECT_GT(t.old_content, 0) << "no try hit the save";
  // A named temporary file cannot be removed by a process killed with
  // SIGKILL; an unnamed one has no name until it is complete.
  if (GetParam() == "unnamed") {
    EXPECT_EQ(t.leftovers, 0);
  }
}

TEST_P(ReplaceCrashTest, SigtermLeavesTheOldOrTheWholeNewFileAndNoTemporaryFile) {
  const Tally t = SignalDuringSaves(SIGTERM, "USERSNEW");
  Report(("SIGTERM during a save, " + GetParam()).c_str(), t);
  EXPECT_EQ(t.partial, 0);
  EXPECT_EQ(t.leftovers, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReplaceCrashTest, testing::Values("unnamed", "named"),
                         [](const auto& param_info) { return param_info.param; });

// A save into a named temporary file, held with all records written and
// ended there: Ctrl-C, an ending signal and a fatal one each remove the
// temporary file and leave the list as it was.
TEST(NamedSaveSignalTest, EachSignalRemovesTheTemporaryFile) {
  struct Case {
    int sig;
    int status;  // as Wait gives it
  };
  for (const Case& c : {Case{SIGINT, 255}, Case{SIGTERM, 128 + SIGTERM},
                        Case{SIGQUIT, 128 + SIGQUIT}, Case{SIGBUS, 128 + SIGBUS}}) {
    SCOPED_TRACE(strsignal(c.sig));
    CrashDir dir;
    const std::string old_bytes = Records('o', 3);
    WriteFileBytes(dir.path + "/PROT_S.DAT", old_bytes);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      const rlimit no_core{0, 0};  // the fatal signal's default action, without a core file
      setrlimit(RLIMIT_CORE, &no_core);
      if (chdir(dir.path.c_str()) != 0) _exit(120);
      execl(VT_REPLACE_DRIVER, VT_REPLACE_DRIVER, "named", "PROT_S.DAT", "5", "hold", nullptr);
      _exit(121);
    }
    close(out[1]);
    char held[4] = {};
    ASSERT_EQ(read(out[0], held, sizeof held), 4);
    close(out[0]);
    EXPECT_EQ(NamesStartingWith(dir.path, ".PROT_S.DAT.").size(), 1U) << "no named temporary file";
    kill(pid, c.sig);
    EXPECT_EQ(Wait(pid), c.status);
    EXPECT_EQ(FileNames(dir.path), std::vector<std::string>{"PROT_S.DAT"});
    EXPECT_EQ(ReadFileBytes(dir.path + "/PROT_S.DAT"), old_bytes);
  }
}

// In place (a second hard link keeps the list from being replaced), with a
// new list shorter and longer than the old one: never empty, never shorter
// than the old list, never a byte that neither list held.
TEST(InPlaceCrashTest, KillNineLeavesNewBytesOverOldOnesAndNothingElse) {
  CrashDir dir;
  const std::string path = dir.path + "/PROT_S.DAT";
  const std::string other = dir.path + "/OTHER";
  const std::string old_bytes = Records('o', 3000);
  Tally t;
  for (const int records : {2000, 4000}) {
    const std::string new_bytes = Records('n', records);
    const std::size_t longest = std::max(old_bytes.size(), new_bytes.size());
    const std::vector<std::string> argv = {VT_REPLACE_DRIVER, "unnamed", "PROT_S.DAT",
                                           std::to_string(records)};
    const auto setup = [&] {
      unlink(other.c_str());
      WriteFileBytes(path, old_bytes);
      ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    };
    const long long run_us = RunTime(argv, dir.path, setup);
    KillAtRandom(SIGKILL, run_us, argv, dir.path, setup, [&] {
      CountContent(t, ReadFileBytes(path), old_bytes, new_bytes, longest);
      t.leftovers += static_cast<int>(NamesStartingWith(dir.path, ".PROT_S.DAT.").size());
    });
  }
  Report("kill -9 during an in-place save", t);
  EXPECT_EQ(t.partial, 0);
  EXPECT_EQ(t.leftovers, 0);
}

// The first start in an empty folder: each list is missing or holds the
// default entry whole, never empty, and no temporary file is left.
TEST(FirstStartCrashTest, KillNineLeavesEachListMissingOrWhole) {
  CrashDir dir;
  const std::vector<std::string> argv = {ProteditPath()};
  const char* const kLists[] = {"PROT_U.DAT", "PROT_D.DAT", "PROT_R.DAT", "PROT_S.DAT"};
  const auto setup = [&] {
    for (const char* name : kLists) unlink((dir.path + "/" + name).c_str());
  };
  // With input at its end the editor ends as after Ctrl-C, once the lists exist.
  setup();
  Wait(Spawn(argv, dir.path));
  const std::string whole = ReadFileBytes(dir.path + "/PROT_S.DAT");
  ASSERT_EQ(whole.size(), 107U);
  const long long run_us = RunTime(argv, dir.path, setup, false);
  Tally t;
  KillAtRandom(SIGKILL, run_us, argv, dir.path, setup, [&] {
    for (const char* name : kLists) {
      ++t.tries;
      const std::string path = dir.path + "/" + name;
      if (!FileExists(path)) {
        ++t.old_content;
      } else if (ReadFileBytes(path) == whole) {
        ++t.new_content;
      } else {
        ++t.partial;
      }
      t.leftovers += static_cast<int>(NamesStartingWith(dir.path, std::string(".") + name).size());
    }
  });
  Report("kill -9 during a first start (per list: missing, whole)", t);
  EXPECT_EQ(t.partial, 0);
  EXPECT_EQ(t.leftovers, 0);
}

}  // namespace
}  // namespace vt::test
