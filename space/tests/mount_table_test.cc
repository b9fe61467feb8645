// Choosing the file systems of the mount table that become C: to K:.
#include "mount_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

// A table as a container host or a file server might show it.
const std::vector<MountInfo> kFixture = {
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
  const std::vector<MountInfo> table = {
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
