// The owner rule for every symbolic link on the way to a file, as root (or
// the board user) looks names up in a folder that the board user (uid 1000)
// owns: each case plants links, looks a name up in a child process (its
// current folder and user set), and checks which file was reached or that
// the look-up refused.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_kind.h"
#include "folder_child.h"
#include "sys_hook_scope.h"
#include "test_files.h"

namespace vt {
namespace {

constexpr uid_t kBoardUser = 1000;

struct Link {
  const char* path;    // below the test's folder
  const char* target;  // as written; "@" stands for the test's folder
  uid_t owner;
};

struct WalkCase {
  const char* name;
  std::vector<Link> links;
  uid_t as_user;
  const char* cwd;      // below the test's folder
  const char* look_up;  // the name given; "@" stands for the test's folder
  const char* reaches;  // the file found (below the test's folder), or nullptr
  const char* refusal;  // else a piece of the refusal's text
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

std::string Expanded(std::string text, const std::string& top) {
  for (std::size_t at = text.find('@'); at != std::string::npos;
       at = text.find('@', at + top.size()))
    text.replace(at, 1, top);
  return text;
}

// The folders: the board user's board/ (with sub/), root's private/ (0700)
// and root's srv/bbs/, each with files of their owner.
class PathWalkFolders : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
    for (const char* folder : {"board", "board/sub", "private", "srv", "srv/bbs"}) {
      ASSERT_EQ(mkdir(At(folder).c_str(), 0755), 0) << folder;
    }
    ASSERT_EQ(chmod(At("private").c_str(), 0700), 0);
    for (const char* file : {"board/PROT_S.DAT", "board/sub/LIST", "private/secret",
                             "private/PROT_S.DAT", "srv/bbs/PROT_S.DAT", "srv/marker"}) {
      test::WriteFileBytes(At(file), file);
    }
    for (const char* path : {"board", "board/sub", "board/PROT_S.DAT", "board/sub/LIST"}) {
      ASSERT_EQ(chown(At(path).c_str(), kBoardUser, kBoardUser), 0) << path;
    }
  }

  std::string At(const std::string& path) const { return top_.path + "/" + path; }

  void Plant(const Link& link) const {
    const std::string path = At(link.path);
    unlink(path.c_str());
    EXPECT_EQ(symlink(Expanded(link.target, top_.path).c_str(), path.c_str()), 0) << path;
    EXPECT_EQ(lchown(path.c_str(), link.owner, link.owner), 0);
  }

  // "found INODE", "none", or "CODE: TEXT" for a refusal.
  std::string LookUpAs(uid_t user, const std::string& cwd, const std::string& name) const {
    const test::FolderChildResult r = test::RunInFolderChild(cwd, scratch_.path, [&] {
      if (user != 0 && (setgid(user) != 0 || setuid(user) != 0)) _exit(251);
      FileLookup found;
      const IoStatus st = LookUpBoardFile(name, found);
      if (!st.ok()) {
        std::printf("%d: %s", st.code, st.context.c_str());
      } else if (found.exists) {
        std::printf("found %llu", static_cast<unsigned long long>(found.st.st_ino));
      } else {
        std::printf("none");
      }
      std::fflush(stdout);  // the child ends with _exit
    });
    return r.status == 0 ? r.out : "child ended with " + std::to_string(r.status);
  }

  std::string FoundText(const std::string& path) const {
    struct stat st {};
    if (stat(At(path).c_str(), &st) != 0) return "no " + path;
    return "found " + std::to_string(st.st_ino);
  }

  test::TempDir top_;
  test::TempDir scratch_;
};

class PathWalkTest : public PathWalkFolders, public testing::WithParamInterface<WalkCase> {};

TEST_P(PathWalkTest, FollowsOnlyTheLinksTheOwnerRuleAllows) {
  const WalkCase& c = GetParam();
  for (const Link& link : c.links) Plant(link);
  const std::string before = test::ReadFileBytes(At("private/secret"));
  const std::string got = LookUpAs(c.as_user, At(c.cwd), Expanded(c.look_up, top_.path));
  if (c.reaches != nullptr) {
    EXPECT_EQ(got, FoundText(c.reaches));
  } else {
    EXPECT_TRUE(got.starts_with("5: ")) << got;
    EXPECT_NE(got.find(Expanded(c.refusal, top_.path)), std::string::npos) << got;
  }
  EXPECT_EQ(test::ReadFileBytes(At("private/secret")), before);
}

constexpr uid_t kRoot = 0;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, PathWalkTest, testing::Values(
    // The board user's link at the first, a middle and the last component.
    WalkCase{"FirstComponentToRootsFolder", {{"b", "@/private", kBoardUser}}, kRoot, "",
             "@/b/secret", nullptr,
             "symbolic link @/b (owner user 1000) leads to @/private (owner user 0)"},
    WalkCase{"FirstComponentToTheOwnersFolder", {{"b", "@/board", kBoardUser}}, kRoot, "",
             "@/b/PROT_S.DAT", "board/PROT_S.DAT", nullptr},
    WalkCase{"MiddleComponentRelative", {{"board/d", "../private", kBoardUser}}, kRoot, "board",
             "d/PROT_S.DAT", nullptr, "symbolic link d (owner user 1000) leads to ../private"},
    WalkCase{"LastComponentAbsolute", {{"board/PROT_R.DAT", "@/private/secret", kBoardUser}},
             kRoot, "board", "PROT_R.DAT", nullptr, "leads to @/private/secret (owner user 0)"},
    // A link in the folder part of another link's target.
    WalkCase{"InTheTargetsFolderPart",
             {{"board/d", "@/private", kBoardUser}, {"board/PROT_R.DAT", "d/secret", kBoardUser}},
             kRoot, "board", "PROT_R.DAT", nullptr, "symbolic link d (owner user 1000)"},
    // Root's own link, through a folder the board user swapped for a link.
    WalkCase{"RootsLinkThroughASwappedFolder",
             {{"board/lists", "@/private", kBoardUser},
              {"board/PROT_R.DAT", "lists/PROT_S.DAT", kRoot}},
             kRoot, "board", "PROT_R.DAT", nullptr, "symbolic link lists (owner user 1000)"},
    // The name's own folder part, swapped: board given absolute.
    WalkCase{"SwappedFolderInTheGivenName", {{"home", "@/private", kBoardUser}}, kRoot, "",
             "@/home/PROT_S.DAT", nullptr, "symbolic link @/home (owner user 1000)"},
    // ".." goes up from the folder the link reached, not from the name.
    WalkCase{"DotDotAfterALink", {{"board/far", "../srv/bbs", kRoot}}, kRoot, "board",
             "far/../marker", "srv/marker", nullptr},
    WalkCase{"DotDotAfterTheOwnersLink", {{"board/up", "sub", kBoardUser}}, kRoot, "board",
             "up/../PROT_S.DAT", "board/PROT_S.DAT", nullptr},
    // What stays allowed: root's links for everyone, the board user's links
    // among the board user's files, links among root's folders.
    WalkCase{"RootsFolderLinkUsedByTheBoardUser", {{"bbs", "srv/bbs", kRoot}}, kBoardUser, "",
             "@/bbs/PROT_S.DAT", "srv/bbs/PROT_S.DAT", nullptr},
    WalkCase{"RootsLinkToTheBoardUsersList", {{"board/PROT_R.DAT", "sub/LIST", kRoot}},
             kBoardUser, "board", "PROT_R.DAT", "board/sub/LIST", nullptr},
    WalkCase{"TheBoardUsersOwnLinks",
             {{"board/s", "sub", kBoardUser}, {"board/PROT_R.DAT", "s/LIST", kBoardUser}},
             kRoot, "board", "PROT_R.DAT", "board/sub/LIST", nullptr},
    WalkCase{"AmongRootsFolders",
             {{"srv/current", "bbs", kRoot}, {"srv/PROT_R.DAT", "current/PROT_S.DAT", kRoot}},
             kRoot, "srv", "PROT_R.DAT", "srv/bbs/PROT_S.DAT", nullptr},
    // A chain: the first link's owner owns the end, a root link between.
    WalkCase{"ChainThroughRootsLinkToTheOwnersFile",
             {{"hop", "@/board/sub/LIST", kRoot}, {"board/PROT_R.DAT", "@/hop", kBoardUser}},
             kRoot, "board", "PROT_R.DAT", "board/sub/LIST", nullptr},
    // Root's /dev/stdin, for the board user too: it reaches the child's
    // standard input, /dev/null.
    WalkCase{"RootsStdinLinkUsedByTheBoardUser", {}, kBoardUser, "", "/dev/stdin", nullptr,
             "/dev/stdin is not a regular file (symbolic link to a character device)"},
    // Root's link to /dev/fd after the board user's link to that user's
    // folder: only the board user's own link is kept out of /proc. The
    // walk reaches descriptor 0, the child's /dev/null.
    WalkCase{"RootsProcLinkAfterTheOwnersLink",
             {{"board/s", "sub", kBoardUser}, {"board/sub/fd", "/dev/fd", kRoot}}, kRoot,
             "board", "s/fd/0", nullptr, "(symbolic link to a character device)"},
    // Into /proc: the board user's link to a descriptor (a magic link).
    WalkCase{"TheBoardUsersLinkIntoProc", {{"board/PROT_R.DAT", "/proc/self/fd/0", kBoardUser}},
             kRoot, "board", "PROT_R.DAT", nullptr,
             "symbolic link PROT_R.DAT (owner user 1000) leads into /proc: not followed"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });
// clang-format on

// Root's link in the board folder, swapped for the board user's own link
// to root's file right after its status was read: the target read is that
// of the link whose owner was checked, or the walk starts again and meets
// the board user's link as it is.
TEST_F(PathWalkFolders, ALinkSwappedAfterItsOwnerWasCheckedIsNotFollowedAsTheOldOne) {
  Plant({"board/PROT_R.DAT", "sub/LIST", 0});
  int seen = 0;
  FileLookup found;
  IoStatus st;
  {
    const test::ScopedSysHook swap([&](const SysCallInfo& c) {
      const bool named = c.path != nullptr && std::string(c.path) == "PROT_R.DAT";
      if (named && (c.call == SysCall::kLstat || c.call == SysCall::kOpen) && ++seen == 2) {
        EXPECT_EQ(rename(At("board/PROT_R.DAT").c_str(), At("board/kept").c_str()), 0);
        Plant({"board/PROT_R.DAT", "@/private/secret", kBoardUser});
      }
      return SysFault{};
    });
    st = LookUpBoardFile(At("board/PROT_R.DAT"), found);
  }
  ASSERT_GE(seen, 2);
  EXPECT_EQ(st.code, kErrAccessDenied) << st.context;
  EXPECT_NE(st.context.find("(owner user 1000) leads to " + At("private/secret")),
            std::string::npos)
      << st.context;
}

// A link inside /proc (another process's descriptor) is the board user's
// when the board user's process holds it: root does not follow it.
TEST_F(PathWalkFolders, TheBoardUsersDescriptorLinkInProcIsNotFollowed) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const std::string held = At("board/sub/LIST");
  const pid_t pid = fork();
  if (pid == 0) {
    // Dumpable again after the change of user, so /proc shows its files as
    // the board user's.
    if (setgid(kBoardUser) != 0 || setuid(kBoardUser) != 0 || prctl(PR_SET_DUMPABLE, 1) != 0)
      _exit(1);
    const int fd = open(held.c_str(), O_RDONLY);
    if (write(ready[1], &fd, sizeof fd) != sizeof fd) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  int fd = -1;
  ASSERT_EQ(read(ready[0], &fd, sizeof fd), static_cast<ssize_t>(sizeof fd));
  close(ready[0]);
  ASSERT_GE(fd, 0);
  const std::string magic = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  FileLookup found;
  const IoStatus st = LookUpBoardFile(magic, found);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(st.code, kErrAccessDenied);
  EXPECT_EQ(st.context, "symbolic link " + magic + " (owner user 1000) in /proc: not followed");
}

// The root folder that cannot be opened (no descriptor left): the look-up
// of an absolute name fails with that error, not one met further on.
TEST(PathWalkRootTest, ARootThatCannotBeOpenedFailsTheLookUpWithItsError) {
  test::TempDir dir;
  test::WriteFileBytes(dir.path + "/F", "f");
  FileLookup found;
  IoStatus st;
  {
    const test::ScopedSysHook no_fds([](const SysCallInfo& c) {
      const bool root = c.call == SysCall::kOpen && c.path != nullptr && std::string(c.path) == "/";
      return root ? SysFault{EMFILE} : SysFault{};
    });
    st = LookUpBoardFile(dir.path + "/F", found);
  }
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(st.sys_errno, EMFILE) << st.context;
}

// A descriptor's link in /proc to a file, walked as a folder ("N/."):
// the look-up fails as for any file taken for a folder, never finding the
// file itself.
TEST(PathWalkRootTest, AProcLinkToAFileIsNoFolderToGoOnIn) {
  test::TempDir dir;
  test::WriteFileBytes(dir.path + "/F", "f");
  const int fd = open((dir.path + "/F").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FileLookup found;
  const IoStatus st = LookUpBoardFile("/proc/self/fd/" + std::to_string(fd) + "/.", found);
  close(fd);
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(st.sys_errno, ENOTDIR) << st.context;
}

}  // namespace
}  // namespace vt
