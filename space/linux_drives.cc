#include "linux_drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "mount_root.h"
#include "mount_table.h"
#include "sys_io.h"

namespace vt {

namespace {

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
  std::vector<MountInfo> mounts;
  if (ReadMountInfo(kMountInfoPath, mounts)) {
    for (const MountInfo& m : DriveMounts(mounts, kDriveCount)) {
      drives.mount_points.push_back(m.mount_point);
      drives.types.push_back(m.type);
      drives.may_stall.push_back(DriveMayStall(mounts, m.mount_point));
    }
  } else {
    drives.mount_points = {"/"};
    drives.may_stall = {true};  // nothing is known of its file system
  }
  return drives;
}

bool DirectoryHasEntry(int dir_fd) {
  DirCloser closer{nullptr};
  const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  closer.dir = fdopendir(fd);
  if (closer.dir == nullptr) {
    close(fd);
    return false;
  }
  while (const dirent* entry = readdir(closer.dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) return true;
  }
  return false;
}

namespace {

// Counts are taken in 64 bits so that drives of 2 GB and more show their size;
// free is f_bavail, the room an ordinary user may still fill, as df shows it.
void StatvfsSizes(int dir_fd, DriveAnswer& answer) {
  struct statvfs info {};
  if (fstatvfs(dir_fd, &info) != 0) return;
  answer.total_bytes =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize);
  answer.free_bytes =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize);
}

// The drive's root as the mount table has it now, reached without a link
// (OpenMountRoot); a mount point that cannot be reached so is not ready.
DriveAnswer QueryMountRoot(const std::string& mount_point, bool local_only) {
  DriveAnswer answer;
  std::vector<MountInfo> mounts;
  if (!ReadMountInfo(kMountInfoPath, mounts) && mount_point != "/") return answer;
  const int root = OpenMountRoot(mount_point, mounts, local_only);
  if (root < 0) return answer;
  answer.ready = DirectoryHasEntry(root);
  if (answer.ready) StatvfsSizes(root, answer);
  close(root);
  return answer;
}

// The answer for the drive at index; a letter past the drives is not
// ready, and answered so.
DriveAnswer Answer(const LinuxDrives& drives, std::size_t index) {
  if (index >= drives.mount_points.size() || !drives.queries) return DriveAnswer{true};
  return AwaitDrive(*drives.queries, index);
}

std::size_t IndexOfNumber(std::uint8_t drive_number) {
  return static_cast<std::size_t>(drive_number - DriveNumber(kFirstDriveLetter));
}

}  // namespace

bool LinuxDrives::DriveReady(char letter) const {
  return Answer(*this, static_cast<std::size_t>(letter - kFirstDriveLetter)).ready;
}

bool LinuxDrives::DriveAnswered(char letter) const {
  return Answer(*this, static_cast<std::size_t>(letter - kFirstDriveLetter)).answered;
}

std::int64_t LinuxDrives::DriveTotalBytes(std::uint8_t drive_number) const {
  return Answer(*this, IndexOfNumber(drive_number)).total_bytes;
}

std::int64_t LinuxDrives::DriveFreeBytes(std::uint8_t drive_number) const {
  return Answer(*this, IndexOfNumber(drive_number)).free_bytes;
}

std::string LinuxDrives::DriveMountPoint(char letter) const {
  const auto index = static_cast<std::size_t>(letter - kFirstDriveLetter);
  return index < mount_points.size() ? mount_points[index] : std::string();
}

std::string LinuxDrives::DriveType(char letter) const {
  const auto index = static_cast<std::size_t>(letter - kFirstDriveLetter);
  return index < types.size() ? types[index] : std::string();
}

void StartDriveQueries(LinuxDrives& drives) {
  if (drives.queries) return;
  drives.queries = std::make_unique<DriveQueries>();
  std::vector<bool> may_stall = drives.may_stall;
  may_stall.resize(drives.mount_points.size(), true);  // a drive set up without its kind
  StartDriveQueries(*drives.queries, drives.mount_points, std::move(may_stall),
                    DriveProbe{QueryMountRoot}, kDriveQueryLimit);
}

}  // namespace vt
