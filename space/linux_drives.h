// The drive operations on Linux: C: is "/", D: to K: the further block-device
// and network file systems of the mount table (see DriveMountPoints).
#pragma once

#include <string>
#include <vector>

#include "drives.h"

namespace vt {

struct LinuxDrives : Drives {
  // mount_points[0] is C:, [1] D:, ...; letters past the end are absent.
  std::vector<std::string> mount_points;

  bool DriveReady(char letter) const override;
  std::int64_t DriveTotalBytes(std::uint8_t drive_number) const override;
  std::int64_t DriveFreeBytes(std::uint8_t drive_number) const override;
};

// Drives from /proc/self/mounts. When the table cannot be read, C: alone.
LinuxDrives LoadLinuxDrives();

// True when the directory at path can be read and holds an entry other
// than "." and "..".
bool DirectoryHasEntry(const std::string& path);

}  // namespace vt
