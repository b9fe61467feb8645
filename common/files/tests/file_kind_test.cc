// The look-up and the open that follows it act on one file: a name swapped
// between them, or a folder replaced by a link, is refused, not followed.
#include "file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "sys_io.h"
#include "test_files.h"

namespace vt {
namespace {

class FileKindTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.path + "/" + name; }
  test::TempDir dir_;
};

TEST_F(FileKindTest, ANameSwappedAfterTheLookUpIsRefused) {
  test::WriteFileBytes(Path("LIST"), "checked");
  test::WriteFileBytes(Path("OTHER"), "swapped in");
  // Swapped for another file, or for a link to it.
  for (const bool as_link : {false, true}) {
    FileLookup found;
    ASSERT_TRUE(LookUpBoardFile(Path("LIST"), found).ok());
    ASSERT_EQ(rename(Path("LIST").c_str(), Path("KEPT").c_str()), 0);
    if (as_link) {
      ASSERT_EQ(symlink("OTHER", Path("LIST").c_str()), 0);
    } else {
      ASSERT_EQ(link(Path("OTHER").c_str(), Path("LIST").c_str()), 0);
    }
    int fd = -1;
    const IoStatus st = OpenFoundFile(found, "LIST", O_RDONLY, fd);
    EXPECT_EQ(st.code, kErrAccessDenied) << as_link;
    EXPECT_EQ(st.context, "LIST changed while it was opened");
    EXPECT_EQ(fd, -1);
    ASSERT_EQ(unlink(Path("LIST").c_str()), 0);
    ASSERT_EQ(rename(Path("KEPT").c_str(), Path("LIST").c_str()), 0);
  }
}

TEST_F(FileKindTest, AFolderReplacedAfterTheLookUpIsNotFollowed) {
  ASSERT_EQ(mkdir(Path("board").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0755), 0);
  test::WriteFileBytes(Path("board/LIST"), "board");
  test::WriteFileBytes(Path("elsewhere/LIST"), "elsewhere");
  FileLookup found;
  ASSERT_TRUE(LookUpBoardFile(Path("board/LIST"), found).ok());
  ASSERT_EQ(rename(Path("board").c_str(), Path("old").c_str()), 0);
  ASSERT_EQ(symlink("elsewhere", Path("board").c_str()), 0);
  int fd = -1;
  ASSERT_TRUE(OpenFoundFile(found, "LIST", O_RDONLY, fd).ok());
  std::string bytes;
  EXPECT_TRUE(SysReadToEnd(fd, bytes));
  EXPECT_EQ(bytes, "board");
  EXPECT_EQ(SysClose(fd), 0);
}

TEST_F(FileKindTest, LinksLeadingNowhereOrInCirclesAreRefused) {
  ASSERT_EQ(symlink("MISSING", Path("DANGLING").c_str()), 0);
  ASSERT_EQ(symlink("missing/LIST", Path("NO_FOLDER").c_str()), 0);
  ASSERT_EQ(symlink("LOOP_B", Path("LOOP_A").c_str()), 0);
  ASSERT_EQ(symlink("LOOP_A", Path("LOOP_B").c_str()), 0);
  FileLookup found;
  for (const char* name : {"DANGLING", "NO_FOLDER"}) {
    const IoStatus st = LookUpBoardFile(Path(name), found);
    EXPECT_EQ(st.code, kErrAccessDenied) << name;
    EXPECT_NE(st.context.find("(dangling symbolic link)"), std::string::npos) << st.context;
  }
  EXPECT_EQ(LookUpBoardFile(Path("LOOP_A"), found).code, kErrPathNotFound);
}

}  // namespace
}  // namespace vt
