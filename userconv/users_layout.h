// Which layout a USERS file holds, told from its length alone: records of
// release 1.21 (794 bytes), or of release 1.25 (797 bytes) when USERS is a
// list converted already and put in place of the old one.
#pragma once

#include <cstdint>

namespace vt {

enum class UsersLayout {
  kRelease121,
  kRelease125,
};

struct UsersShape {
  UsersLayout layout = UsersLayout::kRelease121;
  std::int64_t records = 0;         // whole records of that layout
  std::int64_t trailing_bytes = 0;  // bytes after the last whole record
};

// A length that is a multiple of 797 and not of 794 is the release 1.25
// layout, unless force is set; every other length (0 and the multiples of
// both included) is release 1.21, whose trailing partial record is counted
// in trailing_bytes. REQUIRES: length >= 0.
UsersShape ShapeOfUsers(std::int64_t length, bool force);

}  // namespace vt
