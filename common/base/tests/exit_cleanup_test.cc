#include "exit_cleanup.h"

#include <string>

#include <gtest/gtest.h>

#include "test_files.h"

namespace vt {
namespace {

TEST(ExitCleanupTest, RemovesRegisteredPathsOnlyOnce) {
  test::TempDir dir;
  const std::string kept = dir.path + "/kept";
  const std::string gone = dir.path + "/gone";
  test::WriteFileBytes(kept, "k");
  test::WriteFileBytes(gone, "g");
  RegisterCleanupPath(kept.c_str());
  RegisterCleanupPath(gone.c_str());
  ForgetCleanupPath(kept.c_str());

  RemoveCleanupPaths();
  EXPECT_TRUE(test::FileExists(kept));
  EXPECT_FALSE(test::FileExists(gone));

  // A second call (a signal during the exit path) removes nothing more, even
  // when a file of the same name has appeared since.
  test::WriteFileBytes(gone, "new");
  RemoveCleanupPaths();
  EXPECT_TRUE(test::FileExists(gone));
}

// Forgetting a path forgets that one alone, wherever it was registered.
TEST(ExitCleanupTest, ForgetsOnlyThePathNamed) {
  test::TempDir dir;
  const std::string first = dir.path + "/first";
  const std::string second = dir.path + "/second";
  test::WriteFileBytes(first, "1");
  test::WriteFileBytes(second, "2");
  RegisterCleanupPath(first.c_str());
  RegisterCleanupPath(second.c_str());
  ForgetCleanupPath(second.c_str());
  ForgetCleanupPath((dir.path + "/never").c_str());
  RemoveCleanupPaths();
  EXPECT_FALSE(test::FileExists(first));
  EXPECT_TRUE(test::FileExists(second));
}

TEST(ExitCleanupTest, SlotsAreReusedAfterForget) {
  test::TempDir dir;
  for (int i = 0; i < 20; ++i) {
    const std::string path = dir.path + "/f" + std::to_string(i);
    RegisterCleanupPath(path.c_str());
    ForgetCleanupPath(path.c_str());
  }
  const std::string last = dir.path + "/last";
  test::WriteFileBytes(last, "x");
  RegisterCleanupPath(last.c_str());
  RemoveCleanupPaths();
  EXPECT_FALSE(test::FileExists(last));
}

}  // namespace
}  // namespace vt
