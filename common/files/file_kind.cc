#include "file_kind.h"

#include <cerrno>
#include <string>

#include "sys_io.h"

namespace vt {

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISCHR(mode)) return "character device";
  if (S_ISBLK(mode)) return "block device";
  if (S_ISFIFO(mode)) return "FIFO";
  if (S_ISSOCK(mode)) return "socket";
  if (S_ISDIR(mode)) return "directory";
  return "special file";
}

IoStatus NotRegular(std::string_view name, const std::string& kind) {
  return PlainStatus(kErrAccessDenied, std::string(name) + " is not a regular file (" + kind + ")");
}

}  // namespace

IoStatus LookUpBoardFile(std::string_view name, FileLookup& found) {
  found = FileLookup{};
  found.path = std::string(name);
  const std::string context = "cannot open " + found.path;
  if (SysLstat(found.path.c_str(), found.st) < 0) {
    if (errno == ENOENT) return {};
    return ErrnoStatus(errno, false, context);
  }
  if (S_ISLNK(found.st.st_mode)) {
    std::string real;
    if (!SysRealPath(found.path.c_str(), real)) {
      if (errno == ENOENT) return NotRegular(name, "dangling symbolic link");
      return ErrnoStatus(errno, false, context);
    }
    if (SysStat(real.c_str(), found.st) < 0) return ErrnoStatus(errno, false, context);
    if (!S_ISREG(found.st.st_mode)) {
      return NotRegular(name, std::string("symbolic link to a ") + KindOf(found.st.st_mode));
    }
    found.path = real;
  }
  if (!S_ISREG(found.st.st_mode)) return NotRegular(name, KindOf(found.st.st_mode));
  found.exists = true;
  return {};
}

IoStatus CheckOpenedBoardFile(int fd, std::string_view name) {
  struct stat st {};
  if (SysFstat(fd, st) < 0) return ErrnoStatus(errno, false, "cannot open " + std::string(name));
  if (!S_ISREG(st.st_mode)) return NotRegular(name, KindOf(st.st_mode));
  return {};
}

}  // namespace vt
