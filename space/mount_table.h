// The system's mount table (/proc/self/mounts) and the choice of the file
// systems that become drives C: to K:.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct MountEntry {
  std::string source;       // device or server path, "/dev/sda1", "srv:/export"
  std::string mount_point;  // octal escapes (\040 ...) already undone
  std::string type;         // "ext4", "nfs4", "proc", ...

  bool operator==(const MountEntry&) const = default;
};

// The entries of the mount table at path, in its order, read by the C
// library (getmntent_r, which undoes the kernel's escapes of blanks, tabs,
// line ends and backslashes). False when the table cannot be opened.
bool ReadMountTable(const char* path, std::vector<MountEntry>& mounts);

// The mount points of drives C:, D:, ... in order: "/" first, then each
// further mount backed by a block device (source beginning with "/dev/") or
// a network file system (nfs, nfs4, cifs, smb3), each source once (its
// first mount), never the source mounted on "/" again. At most max_drives.
// REQUIRES: max_drives >= 1.
std::vector<std::string> DriveMountPoints(const std::vector<MountEntry>& mounts,
                                          std::size_t max_drives);

// False when the queries of the drive at mount_point are answered by the
// kernel alone: every mount at mount_point or above it on the path (what the
// lookup of the path walks through) is of a file system on a local device or
// in memory (ext4, xfs, btrfs, vfat, tmpfs, ...). True when any of them may
// wait on a server that need never answer (FUSE, NFS, CIFS), or is of a type
// not known here.
bool DriveMayStall(const std::vector<MountEntry>& mounts, std::string_view mount_point);

}  // namespace vt
