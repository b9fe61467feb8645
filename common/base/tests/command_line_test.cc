// The option scan's set-up: getopt's messages name the program, and an
// empty argument vector keeps its terminator.
#include "command_line.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(StartOptionScanTest, NamesTheProgramAndLeavesAnEmptyVectorAlone) {
  char path[] = "/usr/local/bin/userconv";
  char option[] = "--dry-run";
  char* argv[] = {path, option, nullptr};
  StartOptionScan(argv, 2, "userconv");
  EXPECT_STREQ(argv[0], "userconv");
  EXPECT_EQ(argv[1], option);

  // Started with no arguments at all (execve with an empty argv): argv[0]
  // is the vector's terminator and must stay one.
  char* empty[] = {nullptr};
  StartOptionScan(empty, 0, "userconv");
  EXPECT_EQ(empty[0], nullptr);
}

}  // namespace
}  // namespace vt
