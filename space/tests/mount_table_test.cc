// Reading the mount table and choosing the file systems of C: to K:.
#include "mount_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

TEST(SpaceUnescapeMountFieldTest, OctalEscapesBecomeBytes) {
  EXPECT_EQ(UnescapeMountField("/mnt/board\\040files"), "/mnt/board files");
  EXPECT_EQ(UnescapeMountField("a\\011b\\012c\\134d"), "a\tb\nc\\d");
  EXPECT_EQ(UnescapeMountField("\\040\\040"), "  ");
}

TEST(SpaceUnescapeMountFieldTest, IncompleteOrNonOctalEscapesStay) {
  EXPECT_EQ(UnescapeMountField("end\\"), "end\\");
  EXPECT_EQ(UnescapeMountField("a\\04"), "a\\04");
  EXPECT_EQ(UnescapeMountField("a\\089"), "a\\089");
  EXPECT_EQ(UnescapeMountField("a\\400"), "a\\400");
}

TEST(SpaceParseMountTableTest, FieldsOfEachLine) {
  const std::vector<MountEntry> m =
      ParseMountTable("/dev/sda1 /srv/a\\040b ext4 rw 0 0\n\nbroken line\nproc /proc proc rw 0 0");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].source, "/dev/sda1");
  EXPECT_EQ(m[0].mount_point, "/srv/a b");
  EXPECT_EQ(m[0].type, "ext4");
  EXPECT_EQ(m[1].mount_point, "/proc");  // last line without a line end
}

// A table as a container host or a file server might show it.
constexpr const char* kFixture =
    "rootfs / rootfs rw 0 0\n"
    "/dev/vda2 / ext4 rw,relatime 0 0\n"
    "proc /proc proc rw 0 0\n"
    "sysfs /sys sysfs rw 0 0\n"
    "devtmpfs /dev devtmpfs rw 0 0\n"
    "tmpfs /run tmpfs rw 0 0\n"
    "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
    "overlay /var/lib/docker/overlay2/x/merged overlay rw 0 0\n"
    "/dev/sdb1 /srv/board\\040files ext4 rw 0 0\n"
    "/dev/vda2 /etc/hosts ext4 rw 0 0\n"
    "/dev/sdc1 /mnt/backup ext2 rw 0 0\n"
    "/dev/sdb1 /mnt/again ext4 rw 0 0\n"
    "sshfs#me@host: /mnt/ssh fuse.sshfs rw 0 0\n"
    "fileserver:/export /mnt/nfs nfs4 rw 0 0\n"
    "//winbox/share /mnt/win cifs rw 0 0\n"
    "//winbox/other /mnt/win3 smb3 rw 0 0\n"
    "oldserver:/x /mnt/nfs3 nfs rw 0 0\n"
    "fileserver:/export /mnt/nfs-again nfs4 rw 0 0\n"
    "/dev/loop0 /mnt/tab\\011dir ext2 rw 0 0\n";

TEST(SpaceDriveMountPointsTest, RootThenRealFileSystemsInTableOrderEachDeviceOnce) {
  const std::vector<std::string> expected = {"/",         "/srv/board files", "/mnt/backup",
                                             "/mnt/nfs",  "/mnt/win",         "/mnt/win3",
                                             "/mnt/nfs3", "/mnt/tab\tdir"};
  EXPECT_EQ(DriveMountPoints(ParseMountTable(kFixture), 9), expected);
}

TEST(SpaceDriveMountPointsTest, DrivesPastTheLastLetterAreLeftOut) {
  const std::vector<std::string> expected = {"/", "/srv/board files", "/mnt/backup"};
  EXPECT_EQ(DriveMountPoints(ParseMountTable(kFixture), 3), expected);
}

TEST(SpaceDriveMountPointsTest, RootAloneWhenNothingElseIsReal) {
  const std::vector<std::string> expected = {"/"};
  EXPECT_EQ(DriveMountPoints(ParseMountTable("overlay / overlay rw 0 0\n"
                                             "proc /proc proc rw 0 0\n"
                                             "tmpfs /tmp tmpfs rw 0 0\n"),
                             9),
            expected);
  EXPECT_EQ(DriveMountPoints({}, 9), expected);
}

TEST(SpaceDriveMountPointsTest, DeviceOfRootIsItsLastMountThere) {
  // /dev/sda1 was the root once but is now hidden below /dev/sda2.
  const std::vector<std::string> expected = {"/", "/boot"};
  EXPECT_EQ(DriveMountPoints(ParseMountTable("/dev/sda1 / ext4 rw 0 0\n"
                                             "/dev/sda2 / ext4 rw 0 0\n"
                                             "/dev/sda2 /home ext4 rw 0 0\n"
                                             "/dev/sda1 /boot ext4 rw 0 0\n"),
                             9),
            expected);
}

}  // namespace
}  // namespace vt
