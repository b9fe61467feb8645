// Reading the mount table and choosing the file systems of C: to K:.
#include "mount_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace vt {
namespace {

TEST(SpaceReadMountTableTest, FieldsOfEachLineWithTheKernelsEscapesUndone) {
  test::TempDir dir;
  test::WriteFileBytes(dir.path + "/mounts",
                       "/dev/sda1 /srv/a\\040b ext4 rw 0 0\n"
                       "\n"
                       "/dev/sdb1 /mnt/tab\\011line\\012back\\134slash ext2 rw 0 0\n"
                       "proc /proc proc rw 0 0");  // the last line without a line end
  std::vector<MountEntry> mounts;
  ASSERT_TRUE(ReadMountTable((dir.path + "/mounts").c_str(), mounts));
  const std::vector<MountEntry> expected = {{"/dev/sda1", "/srv/a b", "ext4"},
                                            {"/dev/sdb1", "/mnt/tab\tline\nback\\slash", "ext2"},
                                            {"proc", "/proc", "proc"}};
  EXPECT_EQ(mounts, expected);

  mounts.clear();
  EXPECT_FALSE(ReadMountTable((dir.path + "/missing").c_str(), mounts));
  EXPECT_TRUE(mounts.empty());
}

TEST(SpaceReadMountTableTest, LeavesNoDescriptorOpen) {
  test::TempDir dir;
  test::WriteFileBytes(dir.path + "/mounts", "/dev/sda1 / ext4 rw 0 0\n");
  // The lowest free descriptor is the same before and after a read.
  const int before = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(before, 0);
  close(before);
  std::vector<MountEntry> mounts;
  ASSERT_TRUE(ReadMountTable((dir.path + "/mounts").c_str(), mounts));
  const int after = open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(after, before);
  if (after >= 0) close(after);
}

TEST(SpaceReadMountTableTest, ALongLineKeepsItsFirstFieldsAndTheNextLine) {
  test::TempDir dir;
  test::WriteFileBytes(dir.path + "/mounts",
                       "overlay /var/lib/x overlay lowerdir=" + std::string(200000, 'l') +
                           " 0 0\n/dev/sdc1 /mnt/c ext4 rw 0 0\n");
  std::vector<MountEntry> mounts;
  ASSERT_TRUE(ReadMountTable((dir.path + "/mounts").c_str(), mounts));
  const std::vector<MountEntry> expected = {{"overlay", "/var/lib/x", "overlay"},
                                            {"/dev/sdc1", "/mnt/c", "ext4"}};
  EXPECT_EQ(mounts, expected);
}

// A table as a container host or a file server might show it.
const std::vector<MountEntry> kFixture = {
    {"rootfs", "/", "rootfs"},
    {"/dev/vda2", "/", "ext4"},
    {"proc", "/proc", "proc"},
    {"sysfs", "/sys", "sysfs"},
    {"devtmpfs", "/dev", "devtmpfs"},
    {"tmpfs", "/run", "tmpfs"},
    {"cgroup2", "/sys/fs/cgroup", "cgroup2"},
    {"overlay", "/var/lib/docker/overlay2/x/merged", "overlay"},
    {"/dev/sdb1", "/srv/board files", "ext4"},
    {"/dev/vda2", "/etc/hosts", "ext4"},
    {"/dev/sdc1", "/mnt/backup", "ext2"},
    {"/dev/sdb1", "/mnt/again", "ext4"},
    {"sshfs#me@host:", "/mnt/ssh", "fuse.sshfs"},
    {"fileserver:/export", "/mnt/nfs", "nfs4"},
    {"//winbox/share", "/mnt/win", "cifs"},
    {"//winbox/other", "/mnt/win3", "smb3"},
    {"oldserver:/x", "/mnt/nfs3", "nfs"},
    {"fileserver:/export", "/mnt/nfs-again", "nfs4"},
    {"/dev/loop0", "/mnt/tab\tdir", "ext2"},
};

TEST(SpaceDriveMountPointsTest, RootThenRealFileSystemsInTableOrderEachDeviceOnce) {
  const std::vector<std::string> expected = {"/",         "/srv/board files", "/mnt/backup",
                                             "/mnt/nfs",  "/mnt/win",         "/mnt/win3",
                                             "/mnt/nfs3", "/mnt/tab\tdir"};
  EXPECT_EQ(DriveMountPoints(kFixture, 9), expected);
}

TEST(SpaceDriveMountPointsTest, DrivesPastTheLastLetterAreLeftOut) {
  const std::vector<std::string> expected = {"/", "/srv/board files", "/mnt/backup"};
  EXPECT_EQ(DriveMountPoints(kFixture, 3), expected);
}

TEST(SpaceDriveMountPointsTest, RootAloneWhenNothingElseIsReal) {
  const std::vector<std::string> expected = {"/"};
  EXPECT_EQ(
      DriveMountPoints(
          {{"overlay", "/", "overlay"}, {"proc", "/proc", "proc"}, {"tmpfs", "/tmp", "tmpfs"}}, 9),
      expected);
  EXPECT_EQ(DriveMountPoints({}, 9), expected);
}

TEST(SpaceDriveMountPointsTest, DeviceOfRootIsItsLastMountThere) {
  // /dev/sda1 was the root once but is now hidden below /dev/sda2.
  const std::vector<std::string> expected = {"/", "/boot"};
  EXPECT_EQ(DriveMountPoints({{"/dev/sda1", "/", "ext4"},
                              {"/dev/sda2", "/", "ext4"},
                              {"/dev/sda2", "/home", "ext4"},
                              {"/dev/sda1", "/boot", "ext4"}},
                             9),
            expected);
}

TEST(SpaceDriveMayStallTest, OnlyWhereEveryMountOnThePathIsLocal) {
  const std::vector<MountEntry> table = {
      {"rootfs", "/", "rootfs"},
      {"/dev/vda2", "/", "ext4"},
      {"tmpfs", "/run", "tmpfs"},
      {"/dev/sdb1", "/run/media/usb", "vfat"},
      {"sshfs#me@host:", "/mnt/ssh", "fuse.sshfs"},
      {"/dev/sdc1", "/mnt/ssh/inner", "ext4"},
      {"/dev/sdd1", "/mnt/sshfs", "xfs"},
      {"fileserver:/export", "/mnt/nfs", "nfs4"},
      {"/dev/sde1", "/mnt/ntfs", "fuseblk"},
      {"/dev/sdf1", "/mnt/odd", "somefs"},
  };
  const struct {
    const char* mount_point;
    bool may_stall;
  } cases[] = {
      {"/", false},          {"/run/media/usb", false},
      {"/mnt/ssh", true},    {"/mnt/ssh/inner", true},  // its path leads through the FUSE mount
      {"/mnt/sshfs", false},                            // a name that only begins like it
      {"/mnt/nfs", true},    {"/mnt/ntfs", true},       // a device, but served by a FUSE server
      {"/mnt/odd", true},                               // a type not known here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DriveMayStall(table, c.mount_point), c.may_stall) << c.mount_point;
  }
  // A root of a type not known, such as a container's overlay, sends every
  // drive to the child; a table that names nothing tells nothing.
  EXPECT_TRUE(DriveMayStall({{"overlay", "/", "overlay"}, {"/dev/sdb1", "/srv", "ext4"}}, "/srv"));
  EXPECT_TRUE(DriveMayStall({}, "/"));
  EXPECT_TRUE(DriveMayStall({{"/dev/sdb1", "/srv", "ext4"}}, "/"));
}

}  // namespace
}  // namespace vt
