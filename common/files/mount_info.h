// The kernel's table of this process's mounts (/proc/self/mountinfo): where
// a file lies, what serves it, and whether a lock taken on it reaches the
// programs that reach the same file through another mount or machine.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct MountInfo {
  std::string source;       // device or server path, "/dev/sda1", "srv:/export"
  std::string mount_point;  // the kernel's octal escapes (\040 ...) undone
  std::string type;         // "ext4", "nfs4", "fuse.sshfs", ...
  std::string options{};    // the mount's options, then the file system's, comma-separated
  std::uint64_t mount_id = 0;
  dev_t device = 0;  // the device number the mount's files carry

  bool operator==(const MountInfo&) const = default;
};

inline constexpr const char* kMountInfoPath = "/proc/self/mountinfo";

// One line of the table (without its line end) into mount. False for a
// line that does not have the table's fields.
bool ParseMountInfoLine(std::string_view line, MountInfo& mount);

// The mounts of the table at path, in its order; lines that do not parse
// are left out. False when the table cannot be read.
bool ReadMountInfo(const char* path, std::vector<MountInfo>& mounts);

// The mount that holds the file open at fd, found by its mount id; false
// when the kernel gives no mount id or the table has no line for it.
bool MountOfFile(int fd, MountInfo& mount);

// True when an fcntl lock on a file of mount is seen only by programs
// that use this very mount: FUSE (fuse, fuse.*, fuseblk), whose kernel side
// keeps locks to itself unless the server takes them; NFS mounted with
// nolock, local_lock=all or local_lock=posix; CIFS and SMB3 mounted with
// nobrl. Local disks, memory and NFS or CIFS with locks carry them.
bool LockStaysOnMount(const MountInfo& mount);

// True when options (comma-separated) hold option exactly.
bool HasMountOption(std::string_view options, std::string_view option);

}  // namespace vt
