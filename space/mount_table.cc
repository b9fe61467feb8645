#include "mount_table.h"

#include <mntent.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace vt {

namespace {

// Room for one line of the table: getmntent_r cuts a longer line, which
// then loses only its options (an overlay's list of lower layers can be
// long), never the three fields in front read here.
constexpr std::size_t kLineRoom = std::size_t{64} * 1024;

bool IsNetworkType(std::string_view type) {
  constexpr std::array<std::string_view, 4> kNetworkTypes = {"nfs", "nfs4", "cifs", "smb3"};
  return std::find(kNetworkTypes.begin(), kNetworkTypes.end(), type) != kNetworkTypes.end();
}

// File systems whose queries the kernel answers from a local device or from
// memory, without a server of its own or of a user's.
bool IsLocalType(std::string_view type) {
  constexpr std::array<std::string_view, 21> kLocalTypes = {
      "ext2", "ext3",     "ext4",  "xfs",   "btrfs", "f2fs",    "jfs",
      "vfat", "msdos",    "exfat", "ntfs3", "hfs",   "hfsplus", "iso9660",
      "udf",  "squashfs", "erofs", "tmpfs", "ramfs", "rootfs",  "devtmpfs"};
  return std::find(kLocalTypes.begin(), kLocalTypes.end(), type) != kLocalTypes.end();
}

// True when path is mount_point or lies below it.
bool IsAtOrBelow(std::string_view path, std::string_view mount_point) {
  if (mount_point == "/") return path.starts_with('/');
  return path.starts_with(mount_point) &&
         (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

// Closes the table's stream on every path out.
struct TableCloser {
  FILE* table;
  ~TableCloser() {
    if (table != nullptr) endmntent(table);
  }
};

}  // namespace

bool ReadMountTable(const char* path, std::vector<MountEntry>& mounts) {
  // "e": the stream's descriptor is closed on exec, as all of the program's are.
  const TableCloser closer{setmntent(path, "re")};
  if (closer.table == nullptr) return false;
  // Not cleared: the C library writes each line before it reads it, and
  // clearing 64 KiB is a measurable part of the whole run.
  const auto line = std::make_unique_for_overwrite<char[]>(kLineRoom);
  mntent entry{};
  while (getmntent_r(closer.table, &entry, line.get(), static_cast<int>(kLineRoom)) != nullptr) {
    mounts.push_back({entry.mnt_fsname, entry.mnt_dir, entry.mnt_type});
  }
  return true;
}

std::vector<std::string> DriveMountPoints(const std::vector<MountEntry>& mounts,
                                          std::size_t max_drives) {
  std::vector<std::string> points = {"/"};
  // The device of "/" is the source of its last mount there: a later mount on
  // "/" hides the earlier ones (rootfs below the real root on older systems).
  std::string root_source;
  for (const MountEntry& m : mounts) {
    if (m.mount_point == "/") root_source = m.source;
  }
  std::vector<std::string_view> seen = {root_source};
  for (const MountEntry& m : mounts) {
    if (points.size() >= max_drives) break;
    if (m.mount_point == "/") continue;
    const bool block_device = m.source.starts_with("/dev/");
    if (!block_device && !IsNetworkType(m.type)) continue;
    if (std::find(seen.begin(), seen.end(), m.source) != seen.end()) continue;
    seen.push_back(m.source);
    points.push_back(m.mount_point);
  }
  return points;
}

bool DriveMayStall(const std::vector<MountEntry>& mounts, std::string_view mount_point) {
  // Mounts hidden below later ones count too: that can only send a drive to
  // the child, never keep one here that may stall. No mount above it at all
  // (a table that tells nothing) counts as may stall.
  bool covered = false;
  for (const MountEntry& m : mounts) {
    if (!IsAtOrBelow(mount_point, m.mount_point)) continue;
    if (!IsLocalType(m.type)) return true;
    covered = true;
  }
  return !covered;
}

}  // namespace vt
