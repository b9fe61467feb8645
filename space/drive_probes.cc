#include "drive_probes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vt {

namespace {

using Clock = std::chrono::steady_clock;

// What the child sends for one drive, in one write (well below PIPE_BUF, so
// it arrives whole).
struct ProbeRecord {
  std::int64_t total_bytes = -1;  // mutate: equivalent: the child sets every field
  std::int64_t free_bytes = -1;   // mutate: equivalent: the child sets every field
  std::int64_t finished_ns = 0;   // the steady clock, which parent and child share
  std::uint8_t ready = 0;
  std::uint8_t unused[7] = {};
};

DriveAnswer QueryDrive(const DriveProbe& probe, const std::string& path, bool local_only) {
  DriveAnswer answer = probe.query(path, local_only);
  answer.answered = true;
  if (!answer.ready) answer.total_bytes = answer.free_bytes = -1;
  return answer;
}

// Closes every descriptor but keep: no terminal, output pipe or file of the
// program stays open in the child.
void CloseAllBut(int keep) {
  const auto k = static_cast<unsigned>(keep);
  if ((k == 0 || close_range(0, k - 1, 0) == 0) && close_range(k + 1, ~0U, 0) == 0) return;
  // A kernel without close_range: one by one, up to a sane bound.
  const long most = sysconf(_SC_OPEN_MAX);
  const int last = most > 0 && most < 65536 ? static_cast<int>(most) : 65536;
  for (int fd = 0; fd < last; ++fd) {
    if (fd != keep) close(fd);
  }
}

// Runs with every signal blocked, as it was forked: no handler of the
// program ever runs here, a write to the pipe of an ended space fails with
// EPIPE, and SIGKILL, which cannot be blocked, still ends it.
[[noreturn]] void RunChild(const DriveQueries& q, int to_parent) {
  CloseAllBut(to_parent);
  for (std::size_t i = q.next; i < q.mount_points.size(); ++i) {
    if (!q.may_stall[i]) continue;  // queried by the parent
    const DriveAnswer answer = QueryDrive(q.probe, q.mount_points[i], false);
    ProbeRecord record;
    record.ready = answer.ready ? 1 : 0;
    record.total_bytes = answer.total_bytes;
    record.free_bytes = answer.free_bytes;
    record.finished_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    ssize_t n = 0;
    do {
      n = write(to_parent, &record, sizeof record);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof record)) break;  // space has ended
  }
  _exit(0);
}

// True when a drive from index on may stall.
bool StallingDriveFrom(const DriveQueries& q, std::size_t index) {
  return std::find(q.may_stall.begin() + static_cast<std::ptrdiff_t>(index), q.may_stall.end(),
                   true) != q.may_stall.end();
}

// Starts a child at drive q.next. Every signal is blocked from before the
// fork, and stays so in the child.
void StartChild(DriveQueries& q) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    q.without_child = true;
    return;
  }
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &old);
  q.began = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    RunChild(q, fds[1]);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    q.without_child = true;
    return;
  }
  q.child = pid;
  q.children.push_back(pid);
  q.from_child = fds[0];
}

// Lets the child go: given up, it is sent SIGKILL first (it may still be in
// the kernel, where it stays until the file system answers).
void EndChild(DriveQueries& q, bool kill_it) {
  // Only a child's own pid: kill(0) or kill(-1) would reach the process
  // group or every process the user may signal.
  const bool running = q.child > 0;  // mutate: equivalent — a pid or -1 here, never 0 or 1
  if (kill_it && running) kill(q.child, SIGKILL);
  close(q.from_child);
  q.from_child = -1;
  q.child = -1;
}

enum class Outcome { kRecord, kLate, kGone };

// The child's record of drive q.next, or kLate once it has spent the limit
// on it, or kGone when it ended without sending it.
Outcome ReadRecord(DriveQueries& q, ProbeRecord& record) {
  const Clock::time_point deadline = q.began + q.limit;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{q.from_child, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(left.count() > 0 ? left.count() : 0));
    if (n < 0 && errno != EINTR) return Outcome::kGone;
    if (n == 0 && Clock::now() >= deadline) return Outcome::kLate;
    if (n <= 0) continue;
    const ssize_t got = read(q.from_child, &record, sizeof record);
    if (got == static_cast<ssize_t>(sizeof record)) return Outcome::kRecord;
    if (got < 0 && errno == EINTR) continue;
    return Outcome::kGone;
  }
}

// Takes the next drive's answer from the child, or gives the drive up.
void TakeNextAnswer(DriveQueries& q) {
  ProbeRecord record;
  const Outcome outcome = ReadRecord(q, record);
  if (outcome != Outcome::kRecord) {
    q.answers[q.next] = DriveAnswer{};
    q.given_up = true;
    ++q.next;
    EndChild(q, true);
    return;
  }
  q.answers[q.next] = DriveAnswer{true, record.ready != 0, record.total_bytes, record.free_bytes};
  q.began = Clock::time_point(
      std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(record.finished_ns)));
  ++q.next;
  // The child ends by itself after its last drive; letting it go here only
  // closes the pipe sooner.
  if (!StallingDriveFrom(q, q.next)) EndChild(q, false);  // mutate: equivalent (see above)
}

}  // namespace

DriveQueries::~DriveQueries() {
  if (child > 0) EndChild(*this, true);  // mutate: equivalent — child is -1 or a pid, never 0
  // Children that have ended are reaped; one still in the kernel is not
  // waited for.
  for (const pid_t pid : children) waitpid(pid, nullptr, WNOHANG);
}

void StartDriveQueries(DriveQueries& queries, std::vector<std::string> mount_points,
                       std::vector<bool> may_stall, DriveProbe probe,
                       std::chrono::milliseconds limit) {
  queries.answers.assign(mount_points.size(), DriveAnswer{});
  queries.mount_points = std::move(mount_points);
  queries.may_stall = std::move(may_stall);
  queries.probe = probe;
  queries.limit = limit;
  if (StallingDriveFrom(queries, 0)) StartChild(queries);
}

DriveAnswer AwaitDrive(DriveQueries& q, std::size_t index) {
  while (q.next <= index) {
    if (q.without_child || !q.may_stall[q.next]) {
      q.answers[q.next] = QueryDrive(q.probe, q.mount_points[q.next], !q.may_stall[q.next]);
      ++q.next;
    } else if (q.child < 0) {
      StartChild(q);
    } else {
      TakeNextAnswer(q);
    }
  }
  return q.answers[index];
}

}  // namespace vt
