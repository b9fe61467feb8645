// The mount table's lines, the mount of an open file, and which mounts keep
// a lock to themselves.
#include "mount_info.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace vt {
namespace {

TEST(MountInfoTest, LinesGiveTheirFieldsWithTheKernelsEscapesUndone) {
  struct Case {
    const char* line;
    MountInfo expected;
  };
  const Case cases[] = {
      {"36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue",
       {"/dev/root", "/mnt/parent", "ext3", "rw,noatime,rw,errors=continue", 36, makedev(98, 0)}},
      // No optional fields; blanks, tabs, line ends and backslashes escaped.
      {R"(102 29 8:17 / /srv/a\040b\011c\012d\134e rw - ext4 /dev/sd\040b1 rw)",
       {"/dev/sd b1", "/srv/a b\tc\nd\\e", "ext4", "rw,rw", 102, makedev(8, 17)}},
      // Several optional fields; an empty source; no super options at all.
      {"7 1 0:44 / /run/user/0 rw shared:3 master:2 propagate_from:1 - tmpfs  ",
       {"", "/run/user/0", "tmpfs", "rw,", 7, makedev(0, 44)}},
      {"211 29 0:61 / /mnt/ssh rw,nosuid,nodev - fuse.sshfs me@host: rw,user_id=0",
       {"me@host:", "/mnt/ssh", "fuse.sshfs", "rw,nosuid,nodev,rw,user_id=0", 211, makedev(0, 61)}},
  };
  for (const Case& c : cases) {
    MountInfo m;
    ASSERT_TRUE(ParseMountInfoLine(c.line, m)) << c.line;
    EXPECT_EQ(m, c.expected) << c.line;
  }
  // In turn: an empty line, no lone hyphen before the type, an id that is no number, a device
  // without its minor number, and nothing after the hyphen. The tmpfs line above still parses
  // because its type is there and only what follows is empty.
  for (const char* bad : {"", "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 ext3 /dev/root",
                          "x 35 98:0 / /m rw - ext3 /dev/root rw", "36 35 98 / /m rw - ext3 s o",
                          "36 35 98:0 / /m rw - "}) {
    MountInfo m;
    EXPECT_FALSE(ParseMountInfoLine(bad, m)) << bad;
  }
}

TEST(MountInfoTest, ATableSkipsWhatDoesNotParseAndKeepsLongLines) {
  test::TempDir dir;
  // One line of over 200000 bytes: a reader with a smaller fixed buffer would cut it and take the
  // rest for further lines.
  const std::string overlay =
      "40 29 0:50 / /var/lib/x rw - overlay overlay rw,lowerdir=" + std::string(200000, 'l') + "\n";
  test::WriteFileBytes(dir.path + "/mountinfo",
                       "29 1 8:2 / / rw - ext4 /dev/sda2 rw\n\nnonsense\n" + overlay +
                           "41 29 8:33 / /mnt/c rw - ext4 /dev/sdc1 rw");  // no line end
  std::vector<MountInfo> mounts;
  ASSERT_TRUE(ReadMountInfo((dir.path + "/mountinfo").c_str(), mounts));
  // Five lines go in; the empty one and "nonsense" drop out, which leaves three. The check ends
  // the test on another count, since the indexes below would run past the end.
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].mount_point, "/");
  EXPECT_EQ(mounts[1].type, "overlay");
  EXPECT_EQ(mounts[2].mount_point, "/mnt/c");
  EXPECT_FALSE(ReadMountInfo((dir.path + "/missing").c_str(), mounts));
}

// The slash added to both sides makes the prefix end at a whole name: a mount at /tmp/a does not
// match a folder /tmp/ab. The root is compared apart, because "/" with a slash added is "//",
// which starts no such path.
TEST(MountInfoTest, AnOpenFileFindsItsOwnMount) {
  test::TempDir dir;
  test::WriteFileBytes(dir.path + "/f", "x");
  const int fd = open((dir.path + "/f").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  MountInfo m;
  ASSERT_TRUE(MountOfFile(fd, m));
  struct stat st {};
  ASSERT_EQ(fstat(fd, &st), 0);
  close(fd);
  // The mount holds the folder: its mount point is the folder or above it.
  EXPECT_TRUE(m.mount_point == "/" || (dir.path + "/").starts_with(m.mount_point + "/"))
      << m.mount_point;
  EXPECT_FALSE(m.type.empty());
}

// The table can be read, never written, by a user without privileges:
// such a user's programs still find the mount of their files.
void FindMountAsAnOrdinaryUser() {
  constexpr gid_t kNobody = 65534;
  // The user id goes last: once it is given up, the process may no longer change its groups.
  if (geteuid() == 0 &&
      (setgroups(1, &kNobody) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
    // A status of its own, so that a failed drop of privileges is not taken for a failed look-up,
    // which gives 1.
    _exit(2);
  }
  const int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  MountInfo m;
  _exit(fd >= 0 && MountOfFile(fd, m) ? 0 : 1);
}

TEST(MountInfoTest, AUserWithoutPrivilegesFindsTheMountOfAFile) {
  // The function runs in a child process, so the test process keeps its own user and groups. The
  // empty pattern accepts whatever the child prints.
  EXPECT_EXIT(FindMountAsAnOrdinaryUser(), testing::ExitedWithCode(0), "");
}

// Type and options decide together, and an option counts only as a whole word: nobrl does, nobrlx
// does not. On NFS local_lock=posix and local_lock=all keep the lock local, local_lock=flock does
// not.
TEST(MountInfoTest, WhichMountsKeepALockToThemselves) {
  const struct {
    const char* line;
    bool stays;
  } cases[] = {
      {"1 0 8:2 / / rw,relatime - ext4 /dev/sda2 rw", false},
      {"2 1 0:30 / /tmp rw - tmpfs tmpfs rw", false},
      {"3 1 0:61 / /mnt/ssh rw - fuse.sshfs me@host: rw,user_id=0", true},
      {"4 1 0:62 / /mnt/f rw - fuse /dev/fuse rw", true},
      {"5 1 8:17 / /mnt/win rw - fuseblk /dev/sdb1 rw", true},
      {"6 1 0:70 / /mnt/n rw - nfs4 srv:/x rw,vers=4.2,local_lock=none,addr=10.0.0.1", false},
      {"7 1 0:71 / /mnt/n rw - nfs srv:/x rw,vers=3,nolock,local_lock=all", true},
      {"8 1 0:72 / /mnt/n rw - nfs4 srv:/x rw,vers=4.1,local_lock=posix", true},
      {"9 1 0:73 / /mnt/n rw - nfs4 srv:/x rw,vers=4.1,local_lock=flock", false},
      {"10 1 0:74 / /mnt/n rw - nfs srv:/x rw,vers=3,nolockd", false},  // not the option
      {"11 1 0:75 / /mnt/w rw - cifs //pc/share rw,vers=3.1.1,nobrl", true},
      {"12 1 0:76 / /mnt/w rw - smb3 //pc/share rw,vers=3.0", false},
      {"13 1 0:77 / /mnt/w rw - cifs //pc/share rw,nobrlx", false},
      {R"(14 1 0:78 / /mnt/fuse\040x rw - ext4 /dev/fuse rw)", false},  // a name, not a type
      {"15 1 0:79 / /mnt/z rw - fusectl fusectl rw", false},
  };
  for (const auto& c : cases) {
    MountInfo m;
    // A line that fails to parse ends the test here; otherwise an unfilled m could give the
    // expected false by chance.
    ASSERT_TRUE(ParseMountInfoLine(c.line, m)) << c.line;
    EXPECT_EQ(LockStaysOnMount(m), c.stays) << c.line;
  }
}

}  // namespace
}  // namespace vt
