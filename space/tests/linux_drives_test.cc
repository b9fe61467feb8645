// The Linux drive operations on real directories of this machine.
#include "linux_drives.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "mount_root.h"
#include "test_files.h"

namespace vt {
namespace {

TEST(SpaceDirectoryHasEntryTest, NeedsAnEntryBesidesDotAndDotDot) {
  test::TempDir dir;
  const auto has_entry = [](const std::string& path) {
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    const bool has = DirectoryHasEntry(fd);
    if (fd >= 0) close(fd);
    return has;
  };
  EXPECT_FALSE(has_entry(dir.path));
  test::WriteFileBytes(dir.path + "/.hidden", "");
  EXPECT_TRUE(has_entry(dir.path));
  EXPECT_FALSE(has_entry(dir.path + "/missing"));
  EXPECT_FALSE(has_entry(dir.path + "/.hidden"));  // not a directory
}

TEST(SpaceLinuxDrivesTest, ReadinessAndSizesByLetterAndNumber) {
  test::TempDir folder;
  test::WriteFileBytes(folder.path + "/entry", "");
  LinuxDrives drives;
  drives.mount_points = {"/", folder.path, folder.path + "/missing"};
  drives.types = {"ext4"};
  StartDriveQueries(drives);

  EXPECT_TRUE(drives.DriveReady('C'));
  EXPECT_FALSE(drives.DriveReady('D'));  // a folder, not the root of a mount
  EXPECT_FALSE(drives.DriveReady('E'));  // no such folder
  EXPECT_FALSE(drives.DriveReady('F'));  // no such drive
  EXPECT_FALSE(drives.DriveReady('K'));
  EXPECT_EQ(drives.DriveMountPoint('E'), folder.path + "/missing");
  EXPECT_EQ(drives.DriveMountPoint('F'), "");  // the first letter past the drives
  EXPECT_EQ(drives.DriveType('C'), "ext4");
  EXPECT_EQ(drives.DriveType('D'), "");  // not known

  struct statvfs root {};
  ASSERT_EQ(statvfs("/", &root), 0);
  EXPECT_EQ(drives.DriveTotalBytes(3),
            static_cast<std::int64_t>(static_cast<std::uint64_t>(root.f_blocks) * root.f_frsize));
  EXPECT_GE(drives.DriveFreeBytes(3), 0);
  EXPECT_EQ(drives.DriveTotalBytes(5), -1);
  EXPECT_EQ(drives.DriveFreeBytes(5), -1);
  EXPECT_EQ(drives.DriveTotalBytes(6), -1);
  EXPECT_EQ(drives.DriveFreeBytes(11), -1);
}

TEST(SpaceLinuxDrivesTest, LoadedDrivesStartWithRoot) {
  const LinuxDrives drives = LoadLinuxDrives();
  ASSERT_FALSE(drives.mount_points.empty());
  EXPECT_EQ(drives.mount_points.front(), "/");
  EXPECT_LE(drives.mount_points.size(), 9u);
  EXPECT_EQ(drives.may_stall.size(), drives.mount_points.size());
  EXPECT_EQ(drives.types.size(), drives.mount_points.size());
}

// /proc, a mount on every Linux machine, opened by its mount point in the
// table: its root, and only where the table has it. With local_only, each
// folder on the way is judged by its own mount's type; a first line of
// another mount must not be taken for it.
TEST(SpaceMountRootTest, OpensTheRootOfTheMountInTheTableAndNothingElse) {
  std::vector<MountInfo> mounts;
  ASSERT_TRUE(ReadMountInfo(kMountInfoPath, mounts));
  std::uint64_t unused_id = 1;
  for (MountInfo& m : mounts) {
    m.type = m.mount_point == "/proc" ? "proc" : "tmpfs";
    unused_id = std::max(unused_id, m.mount_id + 1);
  }
  mounts.insert(mounts.begin(), MountInfo{"none", "/elsewhere", "tmpfs", "", unused_id, 0});
  std::vector<MountInfo> all_local = mounts;
  for (MountInfo& m : all_local) m.type = "tmpfs";

  struct stat want {};
  ASSERT_EQ(stat("/proc", &want), 0);
  for (const bool local_only : {false, true}) {
    const int fd = OpenMountRoot("/proc", all_local, local_only);
    ASSERT_GE(fd, 0) << local_only;
    struct stat got {};
    EXPECT_EQ(fstat(fd, &got), 0);
    EXPECT_EQ(got.st_dev, want.st_dev);
    EXPECT_EQ(got.st_ino, want.st_ino);
    close(fd);
  }
  EXPECT_EQ(OpenMountRoot("/proc", mounts, true), -1);           // proc is not local
  EXPECT_EQ(OpenMountRoot("/proc/self", all_local, false), -1);  // no mount there
  EXPECT_EQ(OpenMountRoot("/elsewhere", all_local, false), -1);  // no such folder
}

// An ordinary user reaches a drive mounted below a folder they may pass
// through but not list (mode 0711): each folder on the way is opened for its
// path alone. The mount is made in a private mount namespace (root only).
TEST(SpaceMountRootTest, AFolderOnTheWayNeedsNoReadPermission) {
  if (geteuid() != 0) GTEST_SKIP() << "mounts need root; run the suite as root to check them";
  test::TempDir dir;
  const std::string locked = dir.path + "/locked";
  const std::string point = locked + "/drive";
  ASSERT_EQ(chmod(dir.path.c_str(), 0711), 0);
  ASSERT_EQ(mkdir(locked.c_str(), 0711), 0);
  ASSERT_EQ(mkdir(point.c_str(), 0755), 0);
  constexpr int kNoMount = 2;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<MountInfo> mounts;
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", point.c_str(), "tmpfs", 0, "mode=0755") != 0 ||
        !ReadMountInfo(kMountInfoPath, mounts) || setgid(65534) != 0 || setuid(65534) != 0) {
      _exit(kNoMount);
    }
    const int fd = OpenMountRoot(point, mounts, false);
    _exit(fd >= 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), kNoMount) << "no private mount namespace for the test's mount";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the drive below " << locked << " was not reached";
}

}  // namespace
}  // namespace vt
