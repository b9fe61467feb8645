// Every system call of the shared file code goes through here, so the
// EINTR and partial-transfer rules live in exactly one file.
#include "sys_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vt {

namespace {

SysHook g_hook = nullptr;        // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
void* g_hook_context = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// Asks the test hook about the next call; no hook, no fault.
SysFault Ask(SysCall call, int fd, const char* path = nullptr, std::size_t size = 0) {
  if (g_hook == nullptr) return {};
  return g_hook(g_hook_context, SysCallInfo{call, fd, path, size});
}

// True when the hook fails the call, or has it interrupted before it
// began; errno is then set to its error (EINTR).
bool Injected(SysCall call, int fd, const char* path = nullptr) {
  const SysFault f = Ask(call, fd, path);
  if (f.err == 0 && !f.interrupted) return false;
  errno = f.err != 0 ? f.err : EINTR;
  return true;
}

// Makes call, again while it fails with EINTR: a real one, or one the hook
// hands it in place of the call. The hook is asked before each try; its
// err fails the call without making it.
template <typename Call>
auto Retried(SysCall which, int fd, const char* path, Call call) -> decltype(call()) {
  for (;;) {
    const SysFault f = Ask(which, fd, path);
    if (f.err != 0) {
      errno = f.err;
      return -1;
    }
    decltype(call()) r = -1;
    if (f.interrupted) {
      errno = EINTR;
    } else {
      r = call();
    }
    if (r != -1 || errno != EINTR) return r;
  }
}

}  // namespace

void SetSysHook(SysHook hook, void* context) {
  g_hook = hook;
  g_hook_context = context;
}

int SysOpen(const char* path, int flags, mode_t mode) {
  return Retried(SysCall::kOpen, -1, path, [&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

Transfer SysReadFull(int fd, void* buf, std::size_t n) {
  Transfer t;
  auto* p = static_cast<char*>(buf);
  while (t.bytes < n) {
    const SysFault f = Ask(SysCall::kRead, fd, nullptr, n - t.bytes);
    if (f.err != 0) {
      t.err = f.err;
      break;
    }
    // An interruption before the first byte: -1 with EINTR, as a signal gives.
    const ssize_t r = f.interrupted ? (errno = EINTR, -1)
                                    : ::read(fd, p + t.bytes, std::min(n - t.bytes, f.max_bytes));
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
    const SysFault f = Ask(SysCall::kWrite, fd, nullptr, n - t.bytes);
    if (f.err != 0) {
      t.err = f.err;
      break;
    }
    const std::size_t chunk = std::min(n - t.bytes, f.max_bytes);
    if (chunk == 0) break;  // the hook made it a write of zero bytes
    const ssize_t r = f.interrupted ? (errno = EINTR, -1) : ::write(fd, p + t.bytes, chunk);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A non-blocking descriptor (a terminal shared with a program that
        // set O_NONBLOCK) that is full: wait until it takes more.
        pollfd ready{fd, POLLOUT, 0};
        ::poll(&ready, 1, -1);
        continue;
      }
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
  const SysFault f = Ask(SysCall::kClose, fd);
  const int err = ::close(fd) == 0 ? 0 : errno;
  return f.err != 0 ? f.err : err;
}

int SysFsync(int fd) {
  return Retried(SysCall::kFsync, fd, nullptr, [&] { return ::fsync(fd); });
}

int SysFstat(int fd, struct stat& st) {
  return Retried(SysCall::kFstat, fd, nullptr, [&] { return ::fstat(fd, &st); });
}

int SysReserveSpace(int fd, off_t length) {
  return Retried(SysCall::kFallocate, fd, nullptr,
                 [&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length); });
}

int SysStartWriteback(int fd, off_t offset, off_t length) {
  return Retried(SysCall::kStartWriteback, fd, nullptr,
                 [&] { return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE); });
}

int SysFchmod(int fd, mode_t mode) {
  return Retried(SysCall::kFchmod, fd, nullptr, [&] { return ::fchmod(fd, mode); });
}

int SysFchown(int fd, uid_t uid, gid_t gid) {
  return Retried(SysCall::kFchown, fd, nullptr, [&] { return ::fchown(fd, uid, gid); });
}

off_t SysLseek(int fd, off_t offset, int whence) {
  if (Injected(SysCall::kLseek, fd)) return -1;
  return ::lseek(fd, offset, whence);  // never interrupted
}

int SysFileSystemType(int fd, long& type) {
  struct statfs st {};
  const int r = Retried(SysCall::kFstat, fd, nullptr, [&] { return ::fstatfs(fd, &st); });
  if (r == 0) type = static_cast<long>(st.f_type);
  return r;
}

int SysDup(int fd) {
  return Retried(SysCall::kDup, fd, nullptr, [&] { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); });
}

int SysFcntlLock(int fd, int cmd, struct flock& lock) {
  return Retried(SysCall::kFcntlLock, fd, nullptr, [&] { return ::fcntl(fd, cmd, &lock); });
}

int SysOpenAt(int dir_fd, const char* name, int flags, mode_t mode) {
  return Retried(SysCall::kOpen, -1, name,
                 [&] { return ::openat(dir_fd, name, flags | O_CLOEXEC, mode); });
}

int SysStatAt(int dir_fd, const char* name, struct stat& st) {
  return Retried(SysCall::kLstat, -1, name,
                 [&] { return ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW); });
}

bool SysReadLinkAt(int dir_fd, const char* name, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = Retried(SysCall::kLstat, -1, name, [&] {
      return ::readlinkat(dir_fd, name, buffer.data(), buffer.size());
    });
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);  // may have been cut: ask again with more room
  }
}

int SysRenameAt(int dir_fd, const char* from, const char* to) {
  return Retried(SysCall::kRename, -1, to, [&] { return ::renameat(dir_fd, from, dir_fd, to); });
}

int SysUnlinkAt(int dir_fd, const char* name) {
  return Retried(SysCall::kUnlink, -1, name, [&] { return ::unlinkat(dir_fd, name, 0); });
}

int SysCreateExclusive(int dir_fd, const char* name) {
  return Retried(SysCall::kMakeTemp, -1, name, [&] {
    return ::openat(dir_fd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  });
}

int SysRandomBytes(void* buf, std::size_t n) {
  auto* p = static_cast<char*>(buf);
  for (std::size_t done = 0; done < n;) {
    const ssize_t got = ::getrandom(p + done, n - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

int SysSyncDirectory(int dir_fd) {
  const int fd = SysOpenAt(dir_fd, ".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -1;
  const int r = SysFsync(fd);
  const int saved = errno;
  (void)SysClose(fd);  // a folder opened only to flush it: the fsync tells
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

int SysOpenUnnamed(int dir_fd, mode_t mode) {
  return Retried(SysCall::kOpenUnnamed, -1, ".",
                 [&] { return ::openat(dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode); });
}

namespace {

int LinkUnnamed(int fd, int dir_fd, const char* name) {
  // The direct form needs CAP_DAC_READ_SEARCH; the /proc form works for
  // every user who owns the descriptor.
  if (::linkat(fd, "", dir_fd, name, AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return -1;
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, proc_path, dir_fd, name, AT_SYMLINK_FOLLOW);
}

}  // namespace

int SysLinkUnnamed(int fd, int dir_fd, const char* name) {
  if (Injected(SysCall::kLinkat, fd, name)) return -1;
  return LinkUnnamed(fd, dir_fd, name);
}

bool SysHookFails(SysCall call, int fd, const char* path) { return Injected(call, fd, path); }

int SysFtruncate(int fd, off_t length) {
  return Retried(SysCall::kFtruncate, fd, nullptr, [&] { return ::ftruncate(fd, length); });
}

int SysFreeSpace(int fd, unsigned long long& bytes) {
  struct statvfs vfs {};
  if (Retried(SysCall::kStatvfs, fd, nullptr, [&] { return ::fstatvfs(fd, &vfs); }) < 0) return -1;
  const unsigned long long blocks = ::geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
  bytes = blocks * vfs.f_frsize;
  return 0;
}

namespace {

// Runs call(buffer, size) for an attribute call that gives the length it
// needs when asked with size 0, growing out until the bytes fit. The hook
// sees each of the two calls as which.
template <typename Call>
int FillAttribute(SysCall which, int fd, const char* name, std::string& out, Call call) {
  for (;;) {
    const ssize_t need = Retried(which, fd, name, [&] { return call(nullptr, 0); });
    if (need < 0) return -1;
    out.resize(static_cast<std::size_t>(need));
    if (need == 0) return 0;
    const ssize_t got = Retried(which, fd, name, [&] { return call(out.data(), out.size()); });
    if (got >= 0) {
      out.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return -1;  // grew in between: ask again
  }
}

}  // namespace

int SysListXattr(int fd, std::string& names) {
  return FillAttribute(SysCall::kListXattr, fd, nullptr, names,
                       [&](char* buf, std::size_t n) { return ::flistxattr(fd, buf, n); });
}

int SysGetXattr(int fd, const char* name, std::string& value) {
  return FillAttribute(SysCall::kGetXattr, fd, name, value,
                       [&](char* buf, std::size_t n) { return ::fgetxattr(fd, name, buf, n); });
}

int SysSetXattr(int fd, const char* name, const std::string& value) {
  return Retried(SysCall::kSetXattr, fd, name,
                 [&] { return ::fsetxattr(fd, name, value.data(), value.size(), 0); });
}

int SysBlockSignals(sigset_t& old) {
  if (Injected(SysCall::kSignalMask, -1)) return -1;
  sigset_t all;
  sigfillset(&all);
  return ::sigprocmask(SIG_BLOCK, &all, &old);
}

int SysBlockSomeSignals(const sigset_t& set, sigset_t& old) {
  if (Injected(SysCall::kSignalMask, -1)) return -1;
  return ::sigprocmask(SIG_BLOCK, &set, &old);
}

int SysPendingSignals(sigset_t& pending) {
  if (Injected(SysCall::kSignalMask, -1)) return -1;
  return ::sigpending(&pending);
}

int SysSetSignalMask(const sigset_t& mask) {
  if (Injected(SysCall::kSignalMask, -1)) return -1;
  return ::sigprocmask(SIG_SETMASK, &mask, nullptr);
}

std::string SysCurrentDirectory() {
  if (Injected(SysCall::kGetcwd, -1)) return ".";
  char* dir = ::getcwd(nullptr, 0);
  if (dir == nullptr) return ".";
  std::string out(dir);
  std::free(dir);  // NOLINT(cppcoreguidelines-no-malloc): getcwd's own allocation
  return out;
}

bool SysReadToEnd(int fd, std::string& text) {
  char buffer[8192];
  Transfer t;
  do {
    t = SysReadFull(fd, buffer, sizeof buffer);
    text.append(buffer, t.bytes);
  } while (t.err == 0 && t.bytes == sizeof buffer);
  errno = t.err;
  return t.err == 0;
}

bool SysDirectoryNames(const char* dir, std::vector<std::string>& names) {
  if (Injected(SysCall::kReadDirectory, -1, dir)) return false;
  DIR* d = opendir(dir);
  if (d == nullptr) return false;
  int err = 0;
  for (;;) {
    errno = 0;  // readdir tells the end from a failure only by errno
    const dirent* e = readdir(d);
    if (e == nullptr) {
      err = errno;
      break;
    }
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(d);
  errno = err;
  return err == 0;
}

}  // namespace vt
