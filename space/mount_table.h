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
};

// The octal escapes the kernel writes into mount table fields (\040 space,
// \011 tab, \012 newline, \134 backslash) turned back into their bytes.
// Anything else, a lone or incomplete backslash included, stays as it is.
std::string UnescapeMountField(std::string_view field);

// The entries of a mount table text, in its order. Lines with fewer than
// three fields are skipped.
std::vector<MountEntry> ParseMountTable(std::string_view text);

// The mount points of drives C:, D:, ... in order: "/" first, then each
// further mount backed by a block device (source beginning with "/dev/") or
// a network file system (nfs, nfs4, cifs, smb3), each source once (its
// first mount), never the source mounted on "/" again. At most max_drives.
// REQUIRES: max_drives >= 1.
std::vector<std::string> DriveMountPoints(const std::vector<MountEntry>& mounts,
                                          std::size_t max_drives);

}  // namespace vt
