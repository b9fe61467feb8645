// The mount table as space reads it, from a fuzzed table file in the form
// of /proc/self/mountinfo (a first line of up to 127 KiB when the second
// input byte asks for one), then the drive letters and the may-stall choice
// of each drive. No crash; every mount read has its mount point and type;
// at most the drives asked for, "/" first, each further drive a mount of the
// table backed by a device or a network file system, each device on one
// drive only (never the root's device again); and a drive below a FUSE or
// NFS mount always counted as one that may stall.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mount_info.h"
#include "mount_table.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& about) {
  std::fprintf(stderr, "fuzz_mount_table: %s: %s\n", what, about.c_str());
  std::abort();
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// True when a lookup of path walks through mount_point, component by
// component (a name that is not absolute is on no such walk).
bool Covers(std::string_view mount_point, std::string_view path) {
  if (mount_point == "/") return path.starts_with('/');
  return path.starts_with(mount_point) &&
         (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

bool IsNetwork(std::string_view type) {
  return type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t max_drives = data[0] % 12 + 1;
  std::string table;
  if ((data[1] & 0x80) != 0) {
    table = "20 1 8:1 / /long ext4 rw,";
    table.append(static_cast<std::size_t>(data[1] & 0x7f) * 1024, 'o');
    table += " - ext4 /dev/long rw\n";
  }
  table.append(reinterpret_cast<const char*>(data + 2), size - 2);

  const int fd = memfd_create("mountinfo", MFD_CLOEXEC);
  if (fd < 0 || !WriteAll(fd, table)) Fail("no table file", "memfd");
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::vector<vt::MountInfo> mounts;
  const bool read = vt::ReadMountInfo(path.c_str(), mounts);
  close(fd);
  if (!read) Fail("the table could not be read", path);
  const auto lines = static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n')) + 1;
  if (mounts.size() > lines) Fail("more mounts than lines", std::to_string(mounts.size()));
  for (const vt::MountInfo& m : mounts) {
    if (m.mount_point.empty() || m.type.empty())
      Fail("a mount without its point or type", m.source);
  }

  const std::vector<vt::MountInfo> drives = vt::DriveMounts(mounts, max_drives);
  if (drives.empty() || drives.size() > max_drives || drives[0].mount_point != "/") {
    Fail("not \"/\" first, or more drives than asked for", std::to_string(drives.size()));
  }
  std::set<std::string> devices = {drives[0].source};
  for (std::size_t d = 1; d < drives.size(); ++d) {
    const vt::MountInfo& drive = drives[d];
    if (std::find(mounts.begin(), mounts.end(), drive) == mounts.end()) {
      Fail("a drive that is no mount of the table", drive.mount_point);
    }
    if (!drive.source.starts_with("/dev/") && !IsNetwork(drive.type)) {
      Fail("a drive of neither a device nor a network file system", drive.source);
    }
    if (!devices.insert(drive.source).second) Fail("a device on two drives", drive.source);
  }
  for (const vt::MountInfo& drive : drives) {
    bool network = false;
    for (const vt::MountInfo& m : mounts) {
      if (Covers(m.mount_point, drive.mount_point) &&
          (m.type.starts_with("fuse") || m.type.starts_with("nfs") || m.type == "cifs")) {
        network = true;
      }
    }
    if (network && !vt::DriveMayStall(mounts, drive.mount_point)) {
      Fail("a drive below a FUSE or NFS mount is taken as one that cannot stall",
           drive.mount_point);
    }
  }
  return 0;
}
