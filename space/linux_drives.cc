#include "linux_drives.h"

#include <dirent.h>
#include <sys/statvfs.h>

#include <cstring>

#include "mount_table.h"
#include "sys_io.h"

namespace vt {

namespace {

constexpr const char* kMountTablePath = "/proc/self/mounts";
constexpr std::size_t kDriveCount = kLastDriveLetter - kFirstDriveLetter + 1;

// Closes the directory stream on every path out.
struct DirCloser {
  DIR* dir;
  ~DirCloser() {
    if (dir != nullptr) closedir(dir);
  }
};

}  // namespace

LinuxDrives LoadLinuxDrives() {
  LinuxDrives drives;
  std::string text;
  // The kernel makes the mount table up as it is read: no size to ask for.
  if (SysReadWholeFile(kMountTablePath, text)) {
    drives.mount_points = DriveMountPoints(ParseMountTable(text), kDriveCount);
  } else {
    drives.mount_points = {"/"};
  }
  return drives;
}

bool DirectoryHasEntry(const std::string& path) {
  DirCloser closer{opendir(path.c_str())};
  if (closer.dir == nullptr) return false;
  while (const dirent* entry = readdir(closer.dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) return true;
  }
  return false;
}

bool LinuxDrives::DriveReady(char letter) const {
  const auto index = static_cast<std::size_t>(letter - kFirstDriveLetter);
  return index < mount_points.size() && DirectoryHasEntry(mount_points[index]);
}

namespace {

// statvfs of drive number n's mount point; false when absent or failing.
bool QueryDrive(const std::vector<std::string>& mount_points, std::uint8_t drive_number,
                struct statvfs& info) {
  const auto index = static_cast<std::size_t>(drive_number - DriveNumber(kFirstDriveLetter));
  return index < mount_points.size() && statvfs(mount_points[index].c_str(), &info) == 0;
}

}  // namespace

// Counts are taken in 64 bits so that drives of 2 GB and more show their size;
// free is f_bavail, the room an ordinary user may still fill, as df shows it.
std::int64_t LinuxDrives::DriveTotalBytes(std::uint8_t drive_number) const {
  struct statvfs info {};
  if (!QueryDrive(mount_points, drive_number, info)) return -1;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize);
}

std::int64_t LinuxDrives::DriveFreeBytes(std::uint8_t drive_number) const {
  struct statvfs info {};
  if (!QueryDrive(mount_points, drive_number, info)) return -1;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize);
}

}  // namespace vt
