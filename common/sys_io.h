// Thin wrappers over the system calls the shared code uses, each in one
// place: EINTR is retried, partial reads and writes are finished, and every
// descriptor is opened with O_CLOEXEC. Failures return -1 (or a short count)
// with errno set, as the calls themselves do; mapping to error numbers is
// the caller's business (status.h).
#pragma once

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace vt {

// The outcome of a whole-buffer transfer: bytes moved, and the errno that
// stopped it early (0 when it stopped at end of file or a zero-byte write).
struct Transfer {
  std::size_t bytes = 0;
  int err = 0;
};

// open(2) with O_CLOEXEC added. Returns the descriptor or -1.
int SysOpen(const char* path, int flags, mode_t mode = 0);

// Reads until n bytes, end of file or an error.
Transfer SysReadFull(int fd, void* buf, std::size_t n);

// Writes all n bytes unless an error (or a write of zero bytes) stops it.
Transfer SysWriteFull(int fd, const void* buf, std::size_t n);

// Reads the whole file at path into text (appended). False when it cannot be
// opened or a read fails. Works on files with no size to ask for (/proc).
bool SysReadWholeFile(const char* path, std::string& text);

// close(2), never retried (on Linux the descriptor is gone even on EINTR).
// Returns 0 or the errno of a failed close.
int SysClose(int fd);

// The remaining calls return 0 or -1 with errno, EINTR retried.
int SysFsync(int fd);
int SysFstat(int fd, struct stat& st);
int SysFchmod(int fd, mode_t mode);
int SysFchown(int fd, uid_t uid, gid_t gid);
int SysRename(const char* from, const char* to);
int SysUnlink(const char* path);
off_t SysLseek(int fd, off_t offset, int whence);   // -1 on failure

// mkostemp with O_CLOEXEC: fills the XXXXXX of templ, creates the file with
// O_EXCL and mode 0600. Returns the descriptor or -1.
int SysMakeTemp(char* templ);

// Opens directory dir and fsyncs it, so a rename inside it is on the disk.
int SysSyncDirectory(const char* dir);

// The process's umask, read without changing it for longer than a moment.
mode_t SysCurrentUmask();

// The file a symbolic link finally points at; path itself when it is no
// link or the link leads nowhere.
std::string SysFollowLink(const std::string& path);

}  // namespace vt
