// Holding the closed standard descriptors: each one closed is taken, the
// wrong way round so its reads or writes still fail, and nothing else.
#include "standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace vt {
namespace {

// Run in a child: standard output and descriptor 3 closed, as a parent that
// closed them before the exec leaves them.
[[noreturn]] void HoldAndCheck() {
  close(1);
  close(3);
  HoldStandardDescriptors();
  const int out_flags = fcntl(1, F_GETFL);
  const bool out_held = out_flags != -1 && (out_flags & O_ACCMODE) == O_RDONLY;
  const bool out_fails = write(1, "x", 1) == -1;
  const bool three_free = fcntl(3, F_GETFD) == -1;
  std::fprintf(stderr, "held %d, write fails %d, 3 free %d\n", out_held, out_fails, three_free);
  _exit(out_held && out_fails && three_free ? 0 : 1);
}

TEST(HoldStandardDescriptorsTest, TakesOnlyTheClosedStandardOnes) {
  EXPECT_EXIT(HoldAndCheck(), testing::ExitedWithCode(0), "held 1, write fails 1, 3 free 1");
}

}  // namespace
}  // namespace vt
