// The look-up and the open that follows it act on one file: a name swapped
// between them, or a folder replaced by a link, is refused, not followed.
#include "file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sys_hook_scope.h"
#include "sys_io.h"
#include "test_files.h"

namespace vt {
namespace {

class FileKindTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.path + "/" + name; }
  test::TempDir dir_;
};

// The lowest descriptor free now: what a leak would move up.
int LowestFreeDescriptor() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd;
}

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
    const int free_before = LowestFreeDescriptor();
    const IoStatus st = OpenFoundFile(found, "LIST", O_RDONLY, fd);
    EXPECT_EQ(st.code, kErrAccessDenied) << as_link;
    EXPECT_EQ(st.context, "LIST changed while it was opened");
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(LowestFreeDescriptor(), free_before) << "the refused file was left open";
    ASSERT_EQ(unlink(Path("LIST").c_str()), 0);
    ASSERT_EQ(rename(Path("KEPT").c_str(), Path("LIST").c_str()), 0);
  }
}

// Where the look-up found nothing, a file planted under the name before the
// open is never taken: without O_CREAT it is not opened at all, with it the
// exclusive create refuses it.
TEST_F(FileKindTest, AFileThatAppearsAfterALookUpThatFoundNothingIsNotTaken) {
  FileLookup found;
  ASSERT_TRUE(LookUpBoardFile(Path("LIST"), found).ok());
  ASSERT_FALSE(found.exists);
  test::WriteFileBytes(Path("LIST"), "planted");
  struct Case {
    int flags;
    int code;
    int sys_errno;
  };
  const Case cases[] = {{O_RDONLY, kErrFileNotFound, ENOENT},
                        {O_RDWR, kErrFileNotFound, ENOENT},
                        {O_RDWR | O_CREAT, kErrAccessDenied, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    int fd = -1;
    const IoStatus st = OpenFoundFile(found, "LIST", c.flags, fd);
    EXPECT_EQ(st.code, c.code);
    EXPECT_EQ(st.sys_errno, c.sys_errno);
    EXPECT_EQ(fd, -1);
  }
  EXPECT_EQ(test::ReadFileBytes(Path("LIST")), "planted");
}

// A moved look-up hands its folder on: the folder is closed once, by the
// look-up that holds it last, and no other descriptor (standard input
// included) is closed on its way.
TEST_F(FileKindTest, AMovedLookUpClosesItsFolderOnce) {
  test::WriteFileBytes(Path("LIST"), "board");
  test::CallTrace trace;
  const test::ScopedSysHook hook(trace.Recorder());
  int folder = -1;
  int fd = -1;
  std::size_t walked = 0;  // the calls of the look-up's own walk
  {
    FileLookup first;
    ASSERT_TRUE(LookUpBoardFile(Path("LIST"), first).ok());
    walked = trace.calls.size();
    folder = first.dir_fd;
    FileLookup moved(std::move(first));
    ASSERT_TRUE(OpenFoundFile(moved, "LIST", O_RDONLY, fd).ok());
    EXPECT_EQ(SysClose(fd), 0);
  }
  std::vector<int> closed;
  for (std::size_t i = walked; i < trace.calls.size(); ++i) {
    if (trace.calls[i].call == SysCall::kClose) closed.push_back(trace.calls[i].fd);
  }
  EXPECT_EQ(closed, (std::vector<int>{fd, folder}));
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
  // A target whose folder is a plain file: the folder's own failure.
  test::WriteFileBytes(Path("PLAIN"), "");
  ASSERT_EQ(symlink("PLAIN/LIST", Path("NOT_A_FOLDER").c_str()), 0);
  EXPECT_EQ(LookUpBoardFile(Path("NOT_A_FOLDER"), found).code, kErrPathNotFound);
}

// A name straight below the root is looked up in the root, not in the
// current folder nor below itself.
TEST_F(FileKindTest, ANameInTheRootIsLookedUpThere) {
  FileLookup found;
  const IoStatus st = LookUpBoardFile("/proc", found);
  EXPECT_EQ(st.context, "/proc is not a regular file (directory)");
  EXPECT_EQ(LookUpBoardFile("/vt-no-such-name", found).code, 0);
  EXPECT_FALSE(found.exists);
}

// A name that ends at a folder ("/" or "." last) names that folder, which
// is no file; a file named as a folder is no folder.
TEST_F(FileKindTest, ANameEndingAtAFolderNamesTheFolder) {
  ASSERT_EQ(mkdir(Path("board").c_str(), 0755), 0);
  test::WriteFileBytes(Path("LIST"), "");
  FileLookup found;
  for (const char* name : {"board/", "board/.", "board/..", "/"}) {
    const std::string path = name[0] == '/' ? std::string(name) : Path(name);
    const IoStatus st = LookUpBoardFile(path, found);
    EXPECT_EQ(st.context, path + " is not a regular file (directory)") << name;
  }
  for (const char* name : {"LIST/", "LIST/."}) {
    EXPECT_EQ(LookUpBoardFile(Path(name), found).code, kErrPathNotFound) << name;
  }
  EXPECT_EQ(LookUpBoardFile("", found).code, kErrFileNotFound);
}

// A look-up holds its folder open until it is given up or replaced: looking
// up again into the same one, or moving another over it, closes the old
// folder.
TEST_F(FileKindTest, ALookUpReplacedClosesItsFolder) {
  // Through links, to a folder and to the file: what the walk opened on
  // the way is closed too.
  ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
  test::WriteFileBytes(Path("real/FILE"), "");
  ASSERT_EQ(symlink("real", Path("folder").c_str()), 0);
  ASSERT_EQ(symlink("folder/FILE", Path("LIST").c_str()), 0);
  const auto open_now = [] { return test::FileNames("/proc/self/fd").size(); };
  const std::size_t before = open_now();
  {
    FileLookup found;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(LookUpBoardFile(Path("LIST"), found).ok());
    EXPECT_EQ(open_now(), before + 1) << "a folder left open by a look-up again";
    FileLookup other;
    ASSERT_TRUE(LookUpBoardFile(Path("LIST"), other).ok());
    found = std::move(other);
    EXPECT_EQ(open_now(), before + 1) << "a folder left open by a move";
    // Root's link into /proc, which the kernel follows at its end.
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    const std::string read_end = "/dev/fd/" + std::to_string(pipe_fds[0]);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(LookUpFile(read_end, FileKinds::kStreamsToo, found).ok());
    }
    EXPECT_EQ(open_now(), before + 3) << "a descriptor left open by a look-up in /proc";
    close(pipe_fds[0]);
    close(pipe_fds[1]);
  }
  EXPECT_EQ(open_now(), before);
}

// A name that changes at every try, another file renamed over it or its
// kind turned between a link and a file, is looked up again 10 times, then
// refused with its own message, nothing left open.
TEST_F(FileKindTest, ANameThatKeepsChangingIsGivenUpAfterTenTries) {
  test::WriteFileBytes(Path("OTHER"), "other");
  const std::string list = Path("LIST");
  int calls = 0;
  const auto swap_at_open = [&](const SysCallInfo& c) {
    if (c.call == SysCall::kOpen && c.path != nullptr && std::string(c.path) == "LIST") {
      test::WriteFileBytes(Path("NEW"), "new");
      EXPECT_EQ(rename(Path("NEW").c_str(), list.c_str()), 0);
      ++calls;
    }
    return SysFault{};
  };
  // Its status says link, then it is opened to read its target: a file
  // again.
  const auto link_then_file = [&](const SysCallInfo& c) {
    const bool looked_at = c.call == SysCall::kLstat || c.call == SysCall::kOpen;
    if (looked_at && c.path != nullptr && std::string(c.path) == "LIST") {
      unlink(list.c_str());
      if (calls++ % 2 == 0) {
        EXPECT_EQ(symlink("OTHER", list.c_str()), 0);
      } else {
        test::WriteFileBytes(list, "file");
      }
    }
    return SysFault{};
  };
  for (const bool kind : {false, true}) {
    SCOPED_TRACE(kind ? "link and file in turn" : "renamed over at each open");
    test::WriteFileBytes(list, "checked");
    calls = 0;
    const int free_before = LowestFreeDescriptor();
    FileLookup found;
    int fd = -1;
    IoStatus st;
    {
      const test::ScopedSysHook hook(kind ? test::ScopedSysHook::Fn(link_then_file)
                                          : test::ScopedSysHook::Fn(swap_at_open));
      st = LookUpAndOpen(list, O_RDONLY, found, fd);
    }
    EXPECT_EQ(st.code, kErrAccessDenied);
    EXPECT_EQ(st.context, list + " kept changing while it was opened (10 tries)");
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(calls, kind ? 20 : 10);
    found = FileLookup{};
    EXPECT_EQ(LowestFreeDescriptor(), free_before);
    unlink(list.c_str());
  }
}

// A folder on the way swapped between its status and its open, for a link
// or for another folder: the walk starts again and finds what stands there
// then, leaving nothing open.
TEST_F(FileKindTest, AFolderSwappedDuringTheWalkIsLookedUpAgain) {
  for (const bool as_link : {true, false}) {
    SCOPED_TRACE(as_link ? "a link" : "another folder");
    const test::TempDir dir;
    const std::string board = dir.path + "/board";
    const std::string other = dir.path + "/other";
    ASSERT_EQ(mkdir(board.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    test::WriteFileBytes(board + "/LIST", "board");
    test::WriteFileBytes(other + "/LIST", "other");
    bool swapped = false;
    const std::size_t open_before = test::FileNames("/proc/self/fd").size();
    FileLookup found;
    int fd = -1;
    IoStatus st;
    {
      const test::ScopedSysHook swap([&](const SysCallInfo& c) {
        if (!swapped && c.call == SysCall::kOpen && c.path != nullptr &&
            std::string(c.path) == "board") {
          swapped = true;
          EXPECT_EQ(rename(board.c_str(), (dir.path + "/old").c_str()), 0);
          if (as_link) {
            EXPECT_EQ(symlink("other", board.c_str()), 0);
          } else {
            EXPECT_EQ(rename(other.c_str(), board.c_str()), 0);
          }
        }
        return SysFault{};
      });
      st = LookUpAndOpen(board + "/LIST", O_RDONLY, found, fd);
    }
    ASSERT_TRUE(swapped);
    ASSERT_TRUE(st.ok()) << st.context;
    std::string bytes;
    EXPECT_TRUE(SysReadToEnd(fd, bytes));
    EXPECT_EQ(bytes, "other");
    EXPECT_EQ(SysClose(fd), 0);
    found = FileLookup{};
    EXPECT_EQ(test::FileNames("/proc/self/fd").size(), open_before);
  }
}

}  // namespace
}  // namespace vt
