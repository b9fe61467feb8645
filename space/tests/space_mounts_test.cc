// space on real file systems: small ext2 images loop-mounted in a private
// mount namespace (root only), checked for letters, order and sizes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "mount_namespace.h"
#include "mount_table.h"
#include "pty_harness.h"
#include "screen_model.h"
#include "screen_rows.h"
#include "test_files.h"

namespace vt::test {
namespace {

constexpr const char* kProgram = SPACE_PROGRAM;
constexpr int kSetupFailed = 76;  // the script could not prepare the images
constexpr int kNoLoopMount = 77;  // loop mounts cannot be made here

// Runs in the namespace with the program and the work folder: makes three
// ext2 images, mounts d (and d again by a bind mount), e with its root
// emptied, and "f g" (a blank in the mount point; a sparse image of 6 GiB,
// so that its size and free space overflow 32-bit counts), records statvfs
// of each, writes space --json to drives.json, then becomes space. Its own
// output goes to standard error.
constexpr const char* kScript = R"(
PATH="$PATH:/usr/sbin:/sbin"
program=$1
cd "$2" || exit 76
cat /proc/self/mountinfo > before.txt
while read -r name size block; do
  truncate -s "$size" "$name.img" && mkfs.ext2 -q -F -N 64 -b "$block" "$name.img" >&2 || exit 76
done <<IMAGES
d 1M 1024
e 1M 1024
f 6G 4096
IMAGES
mkdir d d-again e "f g" || exit 76
mount -o loop d.img d >&2 || exit 77
mount --bind d d-again >&2 || exit 77
mount -o loop e.img e >&2 || exit 77
rmdir e/lost+found || exit 76
mount -o loop f.img "f g" >&2 || exit 77
stat -f -c '%b %a %S' d > d.stat && stat -f -c '%b %a %S' "f g" > f.stat || exit 76
cat /proc/self/mountinfo > after.txt
"$program" --json > drives.json || exit 76
exec "$program"
)";

struct Sizes {
  std::int64_t total = -1;
  std::int64_t free = -1;
};

Sizes ReadStat(const std::string& path) {
  std::istringstream in(ReadFileBytes(path));
  std::int64_t blocks = 0, available = 0, fragment = 0;
  Sizes sizes;
  if (in >> blocks >> available >> fragment) sizes = {blocks * fragment, available * fragment};
  return sizes;
}

TEST(SpaceMountsTest, LoopMountsGetTheNextLettersInTableOrder) {
  const std::string no_namespace = WhyNoMountNamespace();
  if (!no_namespace.empty()) GTEST_SKIP() << no_namespace;
  ASSERT_EQ(std::system("PATH=\"$PATH:/usr/sbin:/sbin\" command -v mkfs.ext2 >/dev/null"), 0)
      << "mkfs.ext2 missing: scripts/install-deps installs e2fsprogs";

  TempDir dir;
  WriteFileBytes(dir.path + "/setup.sh", kScript);
  PtyChild child;
  PtyOptions options;
  options.argv = ScriptInMountNamespace(dir.path + "/setup.sh", {kProgram, dir.path});
  options.cwd = dir.path;
  options.rows = 40;
  ASSERT_TRUE(StartInPty(child, options));
  ASSERT_TRUE(WaitForExit(child, 20000)) << child.stderr_text;
  if (child.exit_code == kNoLoopMount) {
    GTEST_SKIP() << "loop devices cannot be mounted here: " << child.stderr_text;
  }
  ASSERT_NE(child.exit_code, kSetupFailed) << "image setup failed: " << child.stderr_text;
  ASSERT_EQ(child.exit_code, 0) << child.stderr_text;

  // The mounts died with the namespace.
  EXPECT_EQ(ReadFileBytes("/proc/self/mounts").find(dir.path), std::string::npos);

  // Our images come after the drives this machine already has.
  std::vector<MountInfo> before;
  ASSERT_TRUE(ReadMountInfo((dir.path + "/before.txt").c_str(), before));
  const std::size_t known = DriveMountPoints(before, 9).size();
  if (known + 3 > 9) GTEST_SKIP() << "this machine already has " << known << " drives";
  const char d_letter = static_cast<char>('C' + known);
  const char e_letter = static_cast<char>(d_letter + 1);  // empty root: no row
  const char f_letter = static_cast<char>(d_letter + 2);  // d-again took no letter

  const Screen screen = RenderScreen(child.output);
  std::map<char, ShownRow> by_letter;
  char previous = 0;
  for (const ShownRow& row : ShownRows(screen)) {
    EXPECT_GT(row.letter, previous) << ScreenText(screen);
    previous = row.letter;
    by_letter[row.letter] = row;
  }
  const std::string context = ScreenText(screen) + ReadFileBytes(dir.path + "/after.txt");
  EXPECT_EQ(by_letter.count('C'), 1u) << context;
  EXPECT_EQ(by_letter.count(e_letter), 0u) << context;
  ASSERT_EQ(by_letter.count(d_letter), 1u) << context;
  ASSERT_EQ(by_letter.count(f_letter), 1u) << context;
  EXPECT_EQ(by_letter.rbegin()->first, f_letter) << context;  // nothing after our images

  for (const auto& [letter, stat_file] :
       {std::pair{d_letter, "/d.stat"}, std::pair{f_letter, "/f.stat"}}) {
    const Sizes sizes = ReadStat(dir.path + stat_file);
    ASSERT_GT(sizes.total, 0) << stat_file;
    if (letter == f_letter) {
      ASSERT_GT(sizes.free, std::int64_t{4} << 30) << "the large image is too small";
    }
    const ShownRow& row = by_letter[letter];
    EXPECT_EQ(row.size.text, ExpectedCell(sizes.total)) << letter;
    EXPECT_EQ(row.used.text, ExpectedCell(sizes.total - sizes.free)) << letter;
    EXPECT_EQ(row.free.text, ExpectedCell(sizes.free)) << letter;
  }

  // --json names each drive's type as the mount table does.
  const std::string json = ReadFileBytes(dir.path + "/drives.json");
  std::vector<MountInfo> after;
  ASSERT_TRUE(ReadMountInfo((dir.path + "/after.txt").c_str(), after));
  const std::vector<MountInfo> drives = DriveMounts(after, 9);
  ASSERT_FALSE(drives.empty());
  EXPECT_NE(json.find(R"({"drive": "C:", "mount": "/", "type": ")" + drives[0].type + "\","),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("/d\", \"type\": \"ext2\", \"total\": "), std::string::npos) << json;
  EXPECT_NE(json.find("/f g\", \"type\": \"ext2\", \"total\": "), std::string::npos) << json;
}

}  // namespace
}  // namespace vt::test
