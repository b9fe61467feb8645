// What belongs to a file besides its bytes, given to the file that replaces
// it: owner and group, extended attributes (ACLs are the system.posix_acl_*
// ones) and the permission bits.
#pragma once

#include <sys/stat.h>

namespace vt {

enum class KeepResult {
  kKept,    // all given to the new file
  kCannot,  // the user may not give one of them (not the owner, not root)
  kFailed,  // a call failed otherwise; err holds its errno
};

// Gives to_fd the owner, group, extended attributes and mode of from_fd,
// whose stat is from. Attributes of the security and trusted namespaces
// are copied where allowed and otherwise left to the system's defaults.
[[nodiscard]] KeepResult KeepFileProperties(int from_fd, int to_fd, const struct stat& from,
                                            int& err);

}  // namespace vt
