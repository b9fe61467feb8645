// The choice of the file systems of the mount table that become drives C:
// to K:.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mount_info.h"

namespace vt {

// The mounts of drives C:, D:, ... in order: "/" first (its last mount in the
// table; an entry of mount point "/" alone when the table has none), then each
// further mount backed by a block device (source beginning with "/dev/") or
// a network file system (nfs, nfs4, cifs, smb3), each source once (its
// first mount), never the source mounted on "/" again. At most max_drives.
// REQUIRES: max_drives >= 1.
std::vector<MountInfo> DriveMounts(const std::vector<MountInfo>& mounts, std::size_t max_drives);

// The mount points of DriveMounts.
std::vector<std::string> DriveMountPoints(const std::vector<MountInfo>& mounts,
                                          std::size_t max_drives);

// True for a file system whose queries the kernel answers from a local
// device or from memory, without a server of its own or of a user's.
bool IsLocalType(std::string_view type);

// False when the queries of the drive at mount_point are answered by the
// kernel alone: every mount at mount_point or above it on the path (what the
// lookup of the path walks through) is of a file system on a local device or
// in memory (ext4, xfs, btrfs, vfat, tmpfs, ...). True when any of them may
// wait on a server that need never answer (FUSE, NFS, CIFS), or is of a type
// not known here.
bool DriveMayStall(const std::vector<MountInfo>& mounts, std::string_view mount_point);

}  // namespace vt
