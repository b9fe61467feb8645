// Every system call of the shared file code goes through here, so the
// EINTR and partial-transfer rules live in exactly one file.
#include "sys_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vt {

namespace {

// Repeats call while it fails with EINTR.
template <typename Call>
auto RetryIntr(Call call) {
  for (;;) {
    auto r = call();
    if (r != -1 || errno != EINTR) return r;
  }
}

}  // namespace

int SysOpen(const char* path, int flags, mode_t mode) {
  return RetryIntr([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

Transfer SysReadFull(int fd, void* buf, std::size_t n) {
  Transfer t;
  auto* p = static_cast<char*>(buf);
  while (t.bytes < n) {
    const ssize_t r = ::read(fd, p + t.bytes, n - t.bytes);
    if (r < 0) {
      if (errno == EINTR) continue;
      t.err = errno;
      break;
    }
    if (r == 0) break;  // end of file
    t.bytes += static_cast<std::size_t>(r);
  }
  return t;
}

Transfer SysWriteFull(int fd, const void* buf, std::size_t n) {
  Transfer t;
  const auto* p = static_cast<const char*>(buf);
  while (t.bytes < n) {
    const ssize_t r = ::write(fd, p + t.bytes, n - t.bytes);
    if (r < 0) {
      if (errno == EINTR) continue;
      t.err = errno;
      break;
    }
    // A write of zero bytes makes no progress; retrying would spin.
    if (r == 0) break;
    t.bytes += static_cast<std::size_t>(r);
  }
  return t;
}

int SysClose(int fd) {
  return ::close(fd) == 0 ? 0 : errno;
}

int SysFsync(int fd) {
  return RetryIntr([&] { return ::fsync(fd); });
}

int SysFstat(int fd, struct stat& st) {
  return RetryIntr([&] { return ::fstat(fd, &st); });
}

int SysFchmod(int fd, mode_t mode) {
  return RetryIntr([&] { return ::fchmod(fd, mode); });
}

int SysFchown(int fd, uid_t uid, gid_t gid) {
  return RetryIntr([&] { return ::fchown(fd, uid, gid); });
}

int SysRename(const char* from, const char* to) {
  return RetryIntr([&] { return ::rename(from, to); });
}

int SysUnlink(const char* path) {
  return RetryIntr([&] { return ::unlink(path); });
}

off_t SysLseek(int fd, off_t offset, int whence) {
  return ::lseek(fd, offset, whence);  // never interrupted
}

int SysMakeTemp(char* templ) {
  // Not retried: a failed attempt has already overwritten the X's.
  return ::mkostemp(templ, O_CLOEXEC);
}

int SysSyncDirectory(const char* dir) {
  const int fd = SysOpen(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -1;
  const int r = SysFsync(fd);
  const int saved = errno;
  SysClose(fd);
  errno = saved;
  return r;
}

mode_t SysCurrentUmask() {
  // umask(2) can only be read by setting it; the programs have one thread,
  // so putting it straight back leaves no window anyone can see.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string SysFollowLink(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string out(real);
  std::free(real);
  return out;
}

bool SysReadWholeFile(const char* path, std::string& text) {
  const int fd = SysOpen(path, O_RDONLY);
  if (fd < 0) return false;
  char buffer[8192];
  Transfer t;
  do {
    t = SysReadFull(fd, buffer, sizeof buffer);
    text.append(buffer, t.bytes);
  } while (t.err == 0 && t.bytes == sizeof buffer);
  SysClose(fd);
  return t.err == 0;
}

}  // namespace vt
