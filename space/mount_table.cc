#include "mount_table.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vt {

namespace {

bool IsNetworkType(std::string_view type) {
  constexpr std::array<std::string_view, 4> kNetworkTypes = {"nfs", "nfs4", "cifs", "smb3"};
  return std::find(kNetworkTypes.begin(), kNetworkTypes.end(), type) != kNetworkTypes.end();
}

// True when path is mount_point or lies below it.
bool IsAtOrBelow(std::string_view path, std::string_view mount_point) {
  if (mount_point == "/") return path.starts_with('/');
  return path.starts_with(mount_point) &&
         (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

}  // namespace

bool IsLocalType(std::string_view type) {
  constexpr std::array<std::string_view, 21> kLocalTypes = {
      "ext2", "ext3",     "ext4",  "xfs",   "btrfs", "f2fs",    "jfs",
      "vfat", "msdos",    "exfat", "ntfs3", "hfs",   "hfsplus", "iso9660",
      "udf",  "squashfs", "erofs", "tmpfs", "ramfs", "rootfs",  "devtmpfs"};
  return std::find(kLocalTypes.begin(), kLocalTypes.end(), type) != kLocalTypes.end();
}

std::vector<MountInfo> DriveMounts(const std::vector<MountInfo>& mounts, std::size_t max_drives) {
  // The root is its last mount there: a later mount on "/" hides the earlier
  // ones (rootfs below the real root on older systems).
  MountInfo root{"", "/", ""};
  for (const MountInfo& m : mounts) {
    if (m.mount_point == "/") root = m;
  }
  std::vector<MountInfo> drives = {root};
  std::vector<std::string_view> seen = {root.source};
  for (const MountInfo& m : mounts) {
    if (drives.size() >= max_drives) break;
    if (m.mount_point == "/") continue;
    const bool block_device = m.source.starts_with("/dev/");
    if (!block_device && !IsNetworkType(m.type)) continue;
    if (std::find(seen.begin(), seen.end(), m.source) != seen.end()) continue;
    seen.push_back(m.source);
    drives.push_back(m);
  }
  return drives;
}

std::vector<std::string> DriveMountPoints(const std::vector<MountInfo>& mounts,
                                          std::size_t max_drives) {
  std::vector<std::string> points;
  for (const MountInfo& m : DriveMounts(mounts, max_drives)) points.push_back(m.mount_point);
  return points;
}

bool DriveMayStall(const std::vector<MountInfo>& mounts, std::string_view mount_point) {
  // Mounts hidden below later ones count too: that can only send a drive to
  // the child, never keep one here that may stall. No mount above it at all
  // (a table that tells nothing) counts as may stall.
  bool covered = false;
  for (const MountInfo& m : mounts) {
    if (!IsAtOrBelow(mount_point, m.mount_point)) continue;
    if (!IsLocalType(m.type)) return true;
    covered = true;
  }
  return !covered;
}

}  // namespace vt
