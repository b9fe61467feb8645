// The drive queries in their child process, with probes that answer, wait
// or block: a blocked drive is given up after the limit, the drives after
// it are still answered, and the child never holds the caller's descriptors.
// Drives that cannot stall are queried in the caller, and without any, no
// child is made.
#include "drive_probes.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "call_filter.h"
#include "test_files.h"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vt {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kLimit{400};
constexpr milliseconds kSlack{250};  // less than one limit more

// A probe's behaviour is in the mount point's name: "block-ready" blocks its
// readiness test, "block-sizes" its size query, "slow" takes 0.3 of the
// limit for each, "empty" is not ready, "no-sizes" is ready but its size
// query fails; anything else answers at once with total 1000 and free 400.
// The probes run in the child, where blocking is a sleep far past the limit
// (the child is killed when its drive is given up).
void Block() { std::this_thread::sleep_for(std::chrono::seconds(30)); }

const pid_t kTestPid = getpid();

bool FakeReady(const std::string& path, bool local_only) {
  // Queried here only when it cannot stall, and then told so.
  if (path == "here") return getpid() == kTestPid && local_only;
  if (path == "away") return getpid() != kTestPid && !local_only;
  if (path == "block-ready") Block();
  if (path == "dies") _exit(0);  // the child ends without its record
  if (path == "paused-fds") std::this_thread::sleep_for(kLimit * 3 / 10);
  if (path == "slow") std::this_thread::sleep_for(kLimit * 3 / 10);
  return path != "empty";
}

// The descriptors the process holds, the one that reads the list left out.
std::int64_t OpenDescriptors() {
  return static_cast<std::int64_t>(test::FileNames("/proc/self/fd").size()) - 1;
}

DriveAnswer FakeQuery(const std::string& path, bool local_only) {
  DriveAnswer answer;
  if (path.ends_with("fds")) {
    // The child's own descriptors as its sizes: how many, and whether 5 is.
    answer.ready = FakeReady(path, local_only);
    answer.total_bytes = OpenDescriptors();
    answer.free_bytes = fcntl(5, F_GETFD) == -1 ? 0 : 1;
    return answer;
  }
  answer.ready = FakeReady(path, local_only);
  if (!answer.ready) return answer;
  if (path == "block-sizes") Block();
  if (path == "slow") std::this_thread::sleep_for(kLimit * 3 / 10);
  if (path == "no-sizes") return answer;
  answer.total_bytes = 1000;
  answer.free_bytes = 400;
  return answer;
}

struct QueryCase {
  const char* name;
  std::vector<std::string> mount_points;
  std::vector<bool> answered;  // per mount point
  int limits_waited;           // how many times the limit the whole run waits
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class DriveProbesTest : public testing::TestWithParam<QueryCase> {};

TEST_P(DriveProbesTest, BlockedDrivesAreGivenUpAlone) {
  const QueryCase& c = GetParam();
  const auto start = std::chrono::steady_clock::now();
  DriveQueries queries;
  StartDriveQueries(queries, c.mount_points, std::vector<bool>(c.mount_points.size(), true),
                    DriveProbe{FakeQuery}, kLimit);
  bool any_given_up = false;
  for (std::size_t i = 0; i < c.mount_points.size(); ++i) {
    const DriveAnswer answer = AwaitDrive(queries, i);
    const std::string& path = c.mount_points[i];
    EXPECT_EQ(answer.answered, c.answered[i]) << path;
    any_given_up = any_given_up || !c.answered[i];
    EXPECT_EQ(answer.ready, answer.answered && path != "empty") << path;
    const bool sized = answer.ready && path != "no-sizes";
    EXPECT_EQ(answer.total_bytes, sized ? 1000 : -1) << path;
    EXPECT_EQ(answer.free_bytes, sized ? 400 : -1) << path;
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, kLimit * c.limits_waited);
  EXPECT_LT(elapsed, kLimit * c.limits_waited + kSlack);
  EXPECT_EQ(queries.given_up, any_given_up);

  // Asked again, a drive gives the same answer at once.
  const auto again = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < c.mount_points.size(); ++i) {
    EXPECT_EQ(AwaitDrive(queries, i).answered, c.answered[i]);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - again, kSlack);
}

INSTANTIATE_TEST_SUITE_P(
    Probes, DriveProbesTest,
    testing::Values(
        QueryCase{"AllAnswer", {"/", "empty", "no-sizes", "/mnt"}, {true, true, true, true}, 0},
        QueryCase{"ReadinessBlocks", {"/", "block-ready", "/mnt"}, {true, false, true}, 1},
        QueryCase{"SizeQueryBlocks", {"/", "block-sizes", "/mnt"}, {true, false, true}, 1},
        QueryCase{"LastBlocks", {"/", "block-ready"}, {true, false}, 1},
        QueryCase{
            "TwoBlock", {"block-sizes", "/", "block-ready", "/mnt"}, {false, true, false, true}, 2},
        // Each drive has a limit of its own: two of 0.6 limits each pass.
        QueryCase{"SlowDrivesWithinTheirLimits", {"slow", "slow"}, {true, true}, 1}),
    [](const testing::TestParamInfo<QueryCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(DriveProbesChildTest, HoldsNoDescriptorOfTheCaller) {
  // A pipe standing for the program's output: once the caller closes its
  // writing end, the reader must see the end at once, although the child is
  // still blocked in its query.
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  DriveQueries queries;
  StartDriveQueries(queries, {"/", "block-ready"}, {true, true}, DriveProbe{FakeQuery}, kLimit);
  EXPECT_TRUE(AwaitDrive(queries, 0).answered);
  close(out[1]);
  pollfd p{out[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  char byte = 0;
  EXPECT_EQ(read(out[0], &byte, 1), 0) << "the child holds the writing end";
  close(out[0]);
  EXPECT_FALSE(AwaitDrive(queries, 1).answered);
}

// Run in a child, as "space 5>file" starts: the caller holds a descriptor
// that is no close-on-exec one, besides its standard streams. A query at
// once and one after a pause, in the probe child, find only that child's
// end of its pipe; also where the kernel has no close_range, and the child
// closes them one by one.
[[noreturn]] void QueryWithAnExtraDescriptor(bool without_close_range) {
  if (without_close_range && !test::FilterCalls({SYS_close_range}, SECCOMP_RET_ERRNO | ENOSYS)) {
    _exit(2);
  }
  const int file = open("/dev/null", O_WRONLY);
  if (file < 0 || dup2(file, 5) != 5 || OpenDescriptors() < 4) _exit(3);
  DriveQueries queries;
  StartDriveQueries(queries, {"fds", "paused-fds"}, {true, true}, DriveProbe{FakeQuery}, kLimit);
  bool ok = true;
  for (std::size_t i = 0; i < 2; ++i) {
    const DriveAnswer answer = AwaitDrive(queries, i);
    std::fprintf(stderr, "%s: %lld open, 5 %s\n", queries.mount_points[i].c_str(),
                 static_cast<long long>(answer.total_bytes),
                 answer.free_bytes != 0 ? "open" : "closed");
    ok = ok && answer.answered && answer.total_bytes == 1 && answer.free_bytes == 0;
  }
  _exit(ok ? 0 : 1);
}

TEST(DriveProbesChildTest, KeepsNoneOfTheCallersDescriptorsWhileItQueries) {
  for (const bool without_close_range : {false, true}) {
    SCOPED_TRACE(without_close_range ? "close_range refused" : "close_range");
    EXPECT_EXIT(QueryWithAnExtraDescriptor(without_close_range), testing::ExitedWithCode(0), "");
  }
}

TEST(DriveProbesChildTest, ASignalDuringTheWaitDoesNotGiveTheDriveUp) {
  // A handled signal (a resize, a resume after Ctrl-Z) cuts the wait short;
  // the wait goes on for what is left of the limit.
  struct sigaction poke_action {};
  poke_action.sa_handler = [](int) {};
  struct sigaction old_action {};
  ASSERT_EQ(sigaction(SIGUSR1, &poke_action, &old_action), 0);
  DriveQueries queries;
  StartDriveQueries(queries, {"slow"}, {true}, DriveProbe{FakeQuery}, kLimit);
  const pthread_t waiter = pthread_self();
  std::thread poker([waiter] {
    std::this_thread::sleep_for(kLimit / 10);
    pthread_kill(waiter, SIGUSR1);
  });
  const DriveAnswer answer = AwaitDrive(queries, 0);
  poker.join();
  sigaction(SIGUSR1, &old_action, nullptr);
  EXPECT_TRUE(answer.answered);
  EXPECT_EQ(answer.total_bytes, 1000);
}

// The caller gets back the signal mask it had; a child that ends without
// its record gives its drive up at once, and the next drive gets a fresh
// child; once every answer is in, no pipe of the queries stays open.
TEST(DriveProbesChildTest, TheCallerKeepsItsSignalsAndNoPipe) {
  const auto open_now = [] { return test::FileNames("/proc/self/fd").size(); };
  const std::size_t open_before = open_now();
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
  const auto start = std::chrono::steady_clock::now();
  {
    DriveQueries queries;
    StartDriveQueries(queries, {"dies", "/"}, {true, true}, DriveProbe{FakeQuery}, kLimit);
    sigset_t now;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &now), 0);
    for (int sig = 1; sig < NSIG; ++sig) {
      EXPECT_EQ(sigismember(&now, sig), sigismember(&before, sig)) << "signal " << sig;
    }
    EXPECT_FALSE(AwaitDrive(queries, 0).answered);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kLimit / 2);
    EXPECT_TRUE(AwaitDrive(queries, 1).answered);
    EXPECT_EQ(queries.children.size(), 2u);
    EXPECT_EQ(open_now(), open_before) << "a pipe of the queries is still open";
  }
}

// A child given up is killed, so it ends as soon as its call returns.
TEST(DriveProbesChildTest, AChildGivenUpIsKilled) {
  DriveQueries queries;
  StartDriveQueries(queries, {"block-ready"}, {true}, DriveProbe{FakeQuery}, kLimit);
  EXPECT_FALSE(AwaitDrive(queries, 0).answered);
  ASSERT_EQ(queries.children.size(), 1u);
  const pid_t child = queries.children[0];
  int status = 0;
  pid_t reaped = 0;
  for (int i = 0; i < 100 && reaped == 0; ++i) {
    reaped = waitpid(child, &status, WNOHANG);
    if (reaped == 0) std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_EQ(reaped, child) << "the child given up still runs";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

TEST(DriveProbesChildTest, AChildStartsAtOnceOnlyWhenADriveMayStall) {
  // At once: its queries run while the caller sets up.
  DriveQueries first;
  StartDriveQueries(first, {"away", "here"}, {true, false}, DriveProbe{FakeQuery}, kLimit);
  EXPECT_EQ(first.children.size(), 1u);
  EXPECT_TRUE(AwaitDrive(first, 0).ready);
  EXPECT_TRUE(AwaitDrive(first, 1).ready);

  DriveQueries none;
  StartDriveQueries(none, {}, {}, DriveProbe{FakeQuery}, kLimit);
  EXPECT_TRUE(none.children.empty());

  DriveQueries local;
  StartDriveQueries(local, {"here", "/", "here"}, {false, false, false}, DriveProbe{FakeQuery},
                    kLimit);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(AwaitDrive(local, i).ready) << i;
  EXPECT_TRUE(local.children.empty());
}

TEST(DriveProbesChildTest, EachDriveIsQueriedWhereItsKindSays) {
  // Drives that cannot stall are answered here, in order between the ones
  // of the child; one after a drive given up does not wait for a fresh
  // child, and the child drive after it is answered by one.
  const auto start = std::chrono::steady_clock::now();
  DriveQueries queries;
  StartDriveQueries(queries, {"here", "away", "block-ready", "here", "away", "here"},
                    {false, true, true, false, true, false}, DriveProbe{FakeQuery}, kLimit);
  const std::vector<bool> ready = {true, true, false, true, true, true};
  for (std::size_t i = 0; i < ready.size(); ++i) {
    EXPECT_EQ(AwaitDrive(queries, i).ready, ready[i]) << i;
  }
  EXPECT_FALSE(AwaitDrive(queries, 2).answered);
  EXPECT_EQ(queries.children.size(), 2u);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, kLimit);
  EXPECT_LT(elapsed, kLimit + kSlack);
}

}  // namespace
}  // namespace vt
