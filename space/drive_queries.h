// The drive queries run under a time limit: a file system that does not
// answer (a FUSE mount without its server, a hard NFS mount whose server is
// gone) blocks its query in the kernel, so each query runs in a worker
// thread and the report waits for it at most the limit.
//
// One worker takes the drives in order, one query at a time. When a query
// overruns the limit its drive is given up and its worker abandoned (it may
// stay blocked until the process ends); a fresh worker goes on with the
// next drive. Workers block every signal, so Ctrl-C, SIGTERM and SIGHUP are
// always handled by the main thread, also while it waits here.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt {

// The two queries of one drive; tests hand in slow or blocking ones.
struct DriveProbe {
  // True when the directory at the mount point holds an entry.
  bool (*ready)(const std::string& mount_point);
  // The total and free bytes; false when the query fails.
  bool (*sizes)(const std::string& mount_point, std::int64_t& total, std::int64_t& free);
};

// What the queries of one drive gave.
struct DriveAnswer {
  bool answered = false;  // every query came back within the limit
  bool ready = false;
  std::int64_t total_bytes = -1;  // -1 when the size query failed or was not made
  std::int64_t free_bytes = -1;
};

struct DriveQueries;  // shared by the main thread and the workers

// Starts the queries of mount_points (readiness, then the sizes of a ready
// drive) with a limit of limit for each query. When no thread can be made,
// the queries run without a limit in AwaitDrive instead.
std::shared_ptr<DriveQueries> StartDriveQueries(std::vector<std::string> mount_points,
                                                DriveProbe probe, std::chrono::milliseconds limit);

// The answer for mount point index: waits until its queries came back, or
// until one of them has run for the limit (answered false then). Asking
// again gives the same answer at once.
// REQUIRES: index < the number of mount points.
DriveAnswer AwaitDrive(const std::shared_ptr<DriveQueries>& queries, std::size_t index);

// True when some query overran its limit; its worker may still be blocked.
bool AnyDriveGivenUp(const DriveQueries& queries);

}  // namespace vt
