#include "linux_drives.h"

#include <dirent.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "mount_table.h"
#include "shown_text.h"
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
  std::vector<MountEntry> mounts;
  if (ReadMountTable(kMountTablePath, mounts)) {
    drives.mount_points = DriveMountPoints(mounts, kDriveCount);
    for (const std::string& point : drives.mount_points) {
      drives.may_stall.push_back(DriveMayStall(mounts, point));
    }
  } else {
    drives.mount_points = {"/"};
    drives.may_stall = {true};  // nothing is known of its file system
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

namespace {

// Counts are taken in 64 bits so that drives of 2 GB and more show their size;
// free is f_bavail, the room an ordinary user may still fill, as df shows it.
bool StatvfsSizes(const std::string& mount_point, std::int64_t& total, std::int64_t& free) {
  struct statvfs info {};
  if (statvfs(mount_point.c_str(), &info) != 0) return false;
  total = static_cast<std::int64_t>(static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize);
  free = static_cast<std::int64_t>(static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize);
  return true;
}

void WriteNoAnswerLine(char letter, const std::string& mount_point) {
  const std::string line = std::string("space: ") + letter + ": (" + ShownText(mount_point) +
                           ") did not answer within " +
                           std::to_string(kDriveQueryLimit.count() / 1000) + " s\n";
  (void)SysWriteFull(STDERR_FILENO, line.data(), line.size());  // nowhere else to report
}

// The answer for the drive at index, the queries started when first asked.
DriveAnswer Answer(const LinuxDrives& drives, std::size_t index) {
  if (index >= drives.mount_points.size()) return DriveAnswer{};
  StartDriveQueries(drives);
  return AwaitDrive(*drives.queries, index);
}

std::size_t IndexOfNumber(std::uint8_t drive_number) {
  return static_cast<std::size_t>(drive_number - DriveNumber(kFirstDriveLetter));
}

}  // namespace

bool LinuxDrives::DriveReady(char letter) const {
  const auto index = static_cast<std::size_t>(letter - kFirstDriveLetter);
  const DriveAnswer answer = Answer(*this, index);
  if (index < mount_points.size() && !answer.answered) {
    WriteNoAnswerLine(letter, mount_points[index]);
  }
  return answer.ready;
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

void StartDriveQueries(const LinuxDrives& drives) {
  if (drives.queries) return;
  drives.queries = std::make_unique<DriveQueries>();
  std::vector<bool> may_stall = drives.may_stall;
  may_stall.resize(drives.mount_points.size(), true);  // a drive set up without its kind
  StartDriveQueries(*drives.queries, drives.mount_points, std::move(may_stall),
                    DriveProbe{DirectoryHasEntry, StatvfsSizes}, kDriveQueryLimit);
}

}  // namespace vt
