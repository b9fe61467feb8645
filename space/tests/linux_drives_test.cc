// The Linux drive operations on real directories of this machine.
#include "linux_drives.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vt
