// The queries of a drive that may stall run in a child process under a time
// limit: a file system that takes a query and never answers (a FUSE server
// that sleeps, a hard NFS mount whose server is gone) holds its caller in the
// kernel, where not even kill -9 reaches it, so only a child of space may
// make the call. The other drives, answered by the kernel alone, are queried
// in the calling process, which saves the child's start where none may stall.
//
// One child takes the drives that may stall in order and sends one record per
// drive through a pipe. The report waits for each drive at most the limit, counted from
// the moment the child began that drive. A drive that overruns is given up:
// its child is sent SIGKILL and left behind (it ends when the file system
// answers or its server goes away), and a fresh child goes on with the next
// drive. A child holds no descriptor but its end of the pipe, so it keeps no
// pipe or terminal of space open; it runs with every signal blocked and
// leaves by _exit, so none of the program's signal or exit handling runs
// in it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

// What the queries of one drive gave.
struct DriveAnswer {
  bool answered = false;  // the drive's queries came back within the limit
  bool ready = false;
  std::int64_t total_bytes = -1;  // -1 when the size query failed or was not made
  std::int64_t free_bytes = -1;
};

// The queries of one drive; tests hand in slow or blocking ones.
struct DriveProbe {
  // Whether the drive at mount_point is ready (its root folder holds an
  // entry) and, when it is, its total and free bytes (-1 each when that
  // query fails). local_only: a drive that cannot stall, queried in space
  // itself; the way to it must not lead onto a mount that may. The
  // answer's answered flag is set by the caller.
  DriveAnswer (*query)(const std::string& mount_point, bool local_only);
};

// The queries of all drives and the child that makes them.
struct DriveQueries {
  std::vector<std::string> mount_points;
  std::vector<bool> may_stall;  // per mount point: queried in the child, not here
  DriveProbe probe{};
  std::chrono::milliseconds limit{};
  std::vector<DriveAnswer> answers;             // per mount point, valid where done
  std::size_t next = 0;                         // the first drive without its answer
  pid_t child = -1;                             // the child at drive next; -1 when none runs
  std::vector<pid_t> children;                  // every child made, to be reaped at the end
  int from_child = -1;                          // the reading end of its pipe
  std::chrono::steady_clock::time_point began;  // when the child began drive next
  bool without_child = false;  // no child could be made: the queries run here, unlimited
  bool given_up = false;       // some drive overran its limit

  DriveQueries() = default;
  DriveQueries(const DriveQueries&) = delete;
  DriveQueries& operator=(const DriveQueries&) = delete;
  // Closes the pipe; a child still running is sent SIGKILL.
  ~DriveQueries();
};

// Sets the queries of mount_points up and, when any may stall, starts their
// child (readiness, then the sizes of a ready drive, for each drive that may
// stall, in order). The other drives are queried when awaited.
// REQUIRES: may_stall has one entry per mount point.
void StartDriveQueries(DriveQueries& queries, std::vector<std::string> mount_points,
                       std::vector<bool> may_stall, DriveProbe probe,
                       std::chrono::milliseconds limit);

// The answer for mount point index: for a drive that may stall, waits until
// the child sent it, or until the child has spent the limit on that drive
// (answered false then); any other drive is queried here, unlimited. Asking
// again gives the same answer at once.
// REQUIRES: StartDriveQueries made; index < the number of mount points.
DriveAnswer AwaitDrive(DriveQueries& queries, std::size_t index);

}  // namespace vt
