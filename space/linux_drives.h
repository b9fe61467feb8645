// The drive operations on Linux: C: is "/", D: to K: the further block-device
// and network file systems of the mount table (see DriveMountPoints).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "drive_probes.h"
#include "drives.h"

namespace vt {

// The queries of a drive that may stall (see DriveMayStall) run under
// kDriveQueryLimit in a child process (see drive_probes.h), started by
// StartDriveQueries; the other drives are queried in the process itself.
// Every drive is taken in order; the sizes are queried only for ready
// drives (-1 for the others). A drive that does not answer in time is not
// ready, and DriveAnswered tells so. The queries only give their answers.
struct LinuxDrives : Drives {
  // mount_points[0] is C:, [1] D:, ...; letters past the end are absent.
  std::vector<std::string> mount_points;
  // Per mount point: its file system's type as the table names it.
  std::vector<std::string> types;
  // Per mount point: its queries may wait on a server (DriveMayStall). One
  // missing counts as true.
  std::vector<bool> may_stall;
  // Set by StartDriveQueries.
  std::unique_ptr<DriveQueries> queries;

  // REQUIRES (these two and the sizes): StartDriveQueries made.
  bool DriveReady(char letter) const override;
  bool DriveAnswered(char letter) const override;
  std::int64_t DriveTotalBytes(std::uint8_t drive_number) const override;
  std::int64_t DriveFreeBytes(std::uint8_t drive_number) const override;
  std::string DriveMountPoint(char letter) const override;
  std::string DriveType(char letter) const override;
};

// Drives from /proc/self/mountinfo. When the table cannot be read, C: alone.
LinuxDrives LoadLinuxDrives();

// Starts the queries, so that they run while the program sets up; once.
void StartDriveQueries(LinuxDrives& drives);

// True when the folder open at dir_fd (O_PATH will do) can be read and
// holds an entry other than "." and "..".
bool DirectoryHasEntry(int dir_fd);

}  // namespace vt
