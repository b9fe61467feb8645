#include "file_properties.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "sys_io.h"

namespace vt {

namespace {

bool IsRefusal(int err) { return err == EPERM || err == EACCES || err == ENOTSUP; }

// The system labels and trusted attributes of a new file are the system's
// business; only user attributes and ACLs must come along.
bool Optional(const char* name) {
  return std::strncmp(name, "security.", 9) == 0 || std::strncmp(name, "trusted.", 8) == 0;
}

KeepResult CopyAttributes(int from_fd, int to_fd, int& err) {
  std::string names;
  if (SysListXattr(from_fd, names) < 0) {
    if (errno == ENOTSUP) return KeepResult::kKept;  // no attributes here at all
    err = errno;
    return KeepResult::kFailed;
  }
  std::string value;
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
    const char* name = names.c_str() + at;
    if (SysGetXattr(from_fd, name, value) < 0) {
      if (errno == ENODATA) continue;  // removed since the list was read
      err = errno;
      return KeepResult::kFailed;
    }
    if (SysSetXattr(to_fd, name, value) == 0 || Optional(name)) continue;
    err = errno;
    return IsRefusal(err) ? KeepResult::kCannot : KeepResult::kFailed;
  }
  return KeepResult::kKept;
}

}  // namespace

KeepResult KeepFileProperties(int from_fd, int to_fd, const struct stat& from, int& err) {
  err = 0;
  // Owner first: a change of owner clears the set-id bits, which the mode
  // below puts back.
  if (SysFchown(to_fd, from.st_uid, from.st_gid) < 0) {
    err = errno;
    return err == EPERM ? KeepResult::kCannot : KeepResult::kFailed;
  }
  const KeepResult attributes = CopyAttributes(from_fd, to_fd, err);
  if (attributes != KeepResult::kKept) return attributes;
  if (SysFchmod(to_fd, from.st_mode & 07777) < 0) {
    err = errno;
    return KeepResult::kFailed;
  }
  return KeepResult::kKept;
}

}  // namespace vt
