// The root folder of a mounted file system, reached without trusting the
// names on the way: a user who owns a folder above a mount point may swap
// it for a link (into a FUSE file system that never answers, say) between
// the moment space reads the mount table and the moment it looks.
#pragma once

#include <string>
#include <vector>

#include "mount_info.h"

namespace vt {

// Opens (O_PATH) the root folder of the mount at mount_point, the last one
// of mounts there (the one on top). The path is walked from "/" one
// component at a time with openat2 and RESOLVE_NO_SYMLINKS, so no link is
// followed, and the folder reached must be that mount's root (its mount
// id, or its device where the kernel gives no mount id). With local_only,
// each folder on the way must lie on a mount of a local file system
// (IsLocalType), so that no look-up is asked of one that may stall (a FUSE
// file system mounted over a folder on the way after the table was read).
// "/" itself is opened as it is. Gives the descriptor, or -1 when the mount
// point cannot be reached so.
int OpenMountRoot(const std::string& mount_point, const std::vector<MountInfo>& mounts,
                  bool local_only);

}  // namespace vt
