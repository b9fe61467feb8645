// Holding the closed standard descriptors: each one closed is taken, the
// wrong way round so its reads or writes still fail, and nothing else.
#include "standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace vt {
namespace {

// How descriptor fd is open: "r", "w", "rw", or "-" when closed.
std::string Mode(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1) return "-";
  switch (flags & O_ACCMODE) {
    case O_RDONLY: return "r";
    case O_WRONLY: return "w";
    default: return "rw";
  }
}

// Run in a child: descriptors 0 to 3 closed, as a parent that closed them
// before the exec leaves them. Reports on a copy of standard error.
[[noreturn]] void HoldAndReport() {
  const int report = fcntl(2, F_DUPFD_CLOEXEC, 10);
  for (int fd = 0; fd <= 3; ++fd) close(fd);
  HoldStandardDescriptors();
  const std::string seen = Mode(0) + " " + Mode(1) + " " + Mode(2) + " " + Mode(3) + "\n";
  const bool written = write(report, seen.data(), seen.size()) == static_cast<ssize_t>(seen.size());
  _exit(written ? 0 : 1);
}

TEST(HoldStandardDescriptorsTest, TakesOnlyTheClosedStandardOnes) {
  EXPECT_EXIT(HoldAndReport(), testing::ExitedWithCode(0), "^w r r -\n$");
}

// Run in a child: every standard descriptor open, errno left at EBADF by
// an earlier call. Nothing is opened.
[[noreturn]] void HoldWithAllOpen() {
  close(3);
  errno = EBADF;
  HoldStandardDescriptors();
  _exit(Mode(3) == "-" ? 0 : 1);
}

TEST(HoldStandardDescriptorsTest, TakesNothingWhenAllAreOpen) {
  EXPECT_EXIT(HoldWithAllOpen(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vt
