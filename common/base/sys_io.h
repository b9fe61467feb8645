// Thin wrappers over the system calls the shared code uses, each in one
// place: EINTR is retried, partial reads and writes are finished, and every
// descriptor is opened with O_CLOEXEC. Failures return -1 (or a short count)
// with errno set, as the calls themselves do; mapping to error numbers is
// the caller's business (status.h).
#pragma once

#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace vt {

// Test-only fault injection and tracing. A test sets a hook; every wrapper
// below (except SysCurrentUmask and SysRandomBytes) calls it once before
// each underlying call (each read(2) or write(2) of a whole-buffer loop on
// its own, each try of a retried call), so a test can record the order of
// the calls or make one fail. The programs never set it:
// with no hook the cost is one null check.
// clang-format off
enum class SysCall : unsigned char {
  kOpen, kRead, kWrite, kClose, kFsync, kFstat, kFchmod, kFchown,
  kRename, kUnlink, kLseek, kMakeTemp, kLstat, kDup, kFcntlLock,
  kFallocate, kReadDirectory, kOpenUnnamed, kLinkat, kFtruncate, kListXattr,
  kGetXattr, kSetXattr, kSignalMask, kGetcwd, kStartWriteback, kStatvfs,
  kCount,  // the number of calls above; keep it last
};
// clang-format on

// What the hook is told: the call, its descriptor (-1 when it has none), its
// path (nullptr when it has none) and, for read and write, the bytes asked.
struct SysCallInfo {
  SysCall call;
  int fd = -1;
  const char* path = nullptr;
  std::size_t size = 0;
};

// What the hook wants: err != 0 fails the call with that errno without
// making it (a close still closes the descriptor, then reports err).
// interrupted hands the wrapper, in place of this one try, what a signal
// that comes before the first byte gives: -1 with EINTR. The wrapper then
// does what it does with a real one: those that retry ask the hook again
// and make the call, the others fail with EINTR. Otherwise max_bytes caps
// what this one read or write moves, as a signal after part of the
// transfer does; 0 makes the read see end of file and the write move
// nothing. With all three left alone the real call runs, so a hook may
// change the file system first (a name that appears just before a link)
// and the wrapper meets what the system really answers.
inline constexpr std::size_t kSysNoCap = static_cast<std::size_t>(-1);
struct SysFault {
  int err = 0;
  std::size_t max_bytes = kSysNoCap;
  bool interrupted = false;
};

using SysHook = SysFault (*)(void* context, const SysCallInfo& call);

// Installs hook (nullptr removes it); context is handed to every call.
void SetSysHook(SysHook hook, void* context = nullptr);

// The outcome of a whole-buffer transfer: bytes moved, and the errno that
// stopped it early (0 when it stopped at end of file or a zero-byte write).
struct [[nodiscard]] Transfer {
  std::size_t bytes = 0;
  int err = 0;
};

// open(2) with O_CLOEXEC added. Returns the descriptor or -1.
[[nodiscard]] int SysOpen(const char* path, int flags, mode_t mode = 0);

// Reads until n bytes, end of file or an error.
[[nodiscard]] Transfer SysReadFull(int fd, void* buf, std::size_t n);

// Writes all n bytes unless an error (or a write of zero bytes) stops it.
// On a non-blocking descriptor that is full it waits for room. Calls only
// write(2) and poll(2), so the signal paths may use it.
[[nodiscard]] Transfer SysWriteFull(int fd, const void* buf, std::size_t n);

// Reads fd to its end into text (appended). False, with errno, when a read
// fails.
[[nodiscard]] bool SysReadToEnd(int fd, std::string& text);

// The names of the entries of directory dir, "." and ".." left out. False,
// with errno, when it cannot be read.
[[nodiscard]] bool SysDirectoryNames(const char* dir, std::vector<std::string>& names);

// close(2), never retried (on Linux the descriptor is gone even on EINTR).
// Returns 0 or the errno of a failed close.
[[nodiscard]] int SysClose(int fd);

// The remaining calls return 0 or -1 with errno, EINTR retried.
[[nodiscard]] int SysFsync(int fd);
[[nodiscard]] int SysFstat(int fd, struct stat& st);
[[nodiscard]] int SysFchmod(int fd, mode_t mode);
[[nodiscard]] int SysFchown(int fd, uid_t uid, gid_t gid);
[[nodiscard]] off_t SysLseek(int fd, off_t offset, int whence);  // -1 on failure
// The file system type (statfs f_type) of the file open on fd. The hook
// sees it as an fstat.
[[nodiscard]] int SysFileSystemType(int fd, long& type);

// A second descriptor (close-on-exec) of the same open file. Returns it or -1.
[[nodiscard]] int SysDup(int fd);

// fcntl(2) with a record-lock command (F_SETLK, F_GETLK, F_OFD_SETLK,
// F_OFD_GETLK) on lock. Never waits: the blocking commands are not used.
[[nodiscard]] int SysFcntlLock(int fd, int cmd, struct flock& lock);

// Reserves disk blocks for the first length bytes of the file without
// changing its size (fallocate with FALLOC_FL_KEEP_SIZE).
[[nodiscard]] int SysReserveSpace(int fd, off_t length);

// Starts writing the given bytes of the file to the disk without waiting
// for it (sync_file_range with SYNC_FILE_RANGE_WRITE), so a later fsync has
// less left to wait for. Durability still comes from the fsync alone.
[[nodiscard]] int SysStartWriteback(int fd, off_t offset, off_t length);

// The calls below act on a name in the folder open on dir_fd (AT_FDCWD for
// the current directory), so a folder renamed or replaced by a link after
// it was opened is not followed. Each is the *at(2) call of the same name.
[[nodiscard]] int SysOpenAt(int dir_fd, const char* name, int flags,
                            mode_t mode = 0);                                // O_CLOEXEC added
[[nodiscard]] int SysStatAt(int dir_fd, const char* name, struct stat& st);  // never follows a link
// The target of the symbolic link name; false with errno when it is none.
[[nodiscard]] bool SysReadLinkAt(int dir_fd, const char* name, std::string& target);
[[nodiscard]] int SysRenameAt(int dir_fd, const char* from, const char* to);
[[nodiscard]] int SysUnlinkAt(int dir_fd, const char* name);

// Creates the file name in dir_fd's folder with O_EXCL, O_CLOEXEC and mode
// 0600, never through a link: the one try at a temporary name (the hook
// sees it as kMakeTemp). Returns the descriptor or -1.
[[nodiscard]] int SysCreateExclusive(int dir_fd, const char* name);

// Fills buf with n random bytes (getrandom(2), EINTR retried). 0, or -1
// with errno. Asks no hook.
[[nodiscard]] int SysRandomBytes(void* buf, std::size_t n);

// open(2) with O_TMPFILE: an unnamed file in the folder open on dir_fd,
// open for reading and writing, mode as a plain create gives it. -1 with
// EOPNOTSUPP (or EISDIR, EINVAL on old kernels) where the file system has
// none.
[[nodiscard]] int SysOpenUnnamed(int dir_fd, mode_t mode);

// Gives the unnamed file fd the name name in dir_fd's folder (linkat;
// through /proc/self/fd where the direct form needs a privilege). EEXIST
// when the name exists.
[[nodiscard]] int SysLinkUnnamed(int fd, int dir_fd, const char* name);

// Asks the hook about call as a wrapper would, for a call made where the
// hook cannot be asked (in a child): true, with errno, when it fails the
// call or has it interrupted.
[[nodiscard]] bool SysHookFails(SysCall call, int fd, const char* path);

[[nodiscard]] int SysFtruncate(int fd, off_t length);
// The bytes still free for this process on the file system of fd
// (fstatvfs: the blocks free to all for root, else those free to users).
[[nodiscard]] int SysFreeSpace(int fd, unsigned long long& bytes);

// Extended attributes of an open file. names gets the NUL-separated list,
// value the attribute's bytes; both grow as needed.
[[nodiscard]] int SysListXattr(int fd, std::string& names);
[[nodiscard]] int SysGetXattr(int fd, const char* name, std::string& value);
[[nodiscard]] int SysSetXattr(int fd, const char* name, const std::string& value);

// Blocks every signal that can be blocked; old gets the mask to give back
// to SysSetSignalMask.
[[nodiscard]] int SysBlockSignals(sigset_t& old);
// Blocks the signals in set as well; old gets the mask before.
[[nodiscard]] int SysBlockSomeSignals(const sigset_t& set, sigset_t& old);
// The blocked signals waiting to be delivered (sigpending).
[[nodiscard]] int SysPendingSignals(sigset_t& pending);
[[nodiscard]] int SysSetSignalMask(const sigset_t& mask);

// The current directory's absolute path, or "." when it cannot be found.
std::string SysCurrentDirectory();

// Opens the folder open on dir_fd (which may be an O_PATH descriptor) and
// fsyncs it, so a rename inside it is on the disk.
[[nodiscard]] int SysSyncDirectory(int dir_fd);

// The process's umask, read without changing it for longer than a moment.
mode_t SysCurrentUmask();

}  // namespace vt
