#include "list_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "sys_io.h"

namespace vt {

namespace {

struct flock Range(short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return lock;
}

// The pid of the classic lock that names the holder, 0 when there is none.
pid_t TagHolder(int fd) {
  struct flock probe = Range(F_WRLCK, kListTagOffset, 1);
  if (SysFcntlLock(fd, F_GETLK, probe) < 0 || probe.l_type == F_UNLCK) return 0;
  return probe.l_pid > 0 ? probe.l_pid : 0;
}

std::string HeldExplanation(std::string_view name, pid_t holder) {
  std::string text = std::string(name) + " is open in another protedit";
  if (holder > 0) text += " (process " + std::to_string(holder) + ")";
  return text;
}

}  // namespace

ListLock LockListFile(int fd) {
  ListLock result;
  struct flock keep_out = Range(F_WRLCK, kListGuardOffset, 1);
  if (SysFcntlLock(fd, F_OFD_SETLK, keep_out) < 0) {
    if (errno == EAGAIN || errno == EACCES) {
      result.state = ListLockState::kHeld;
      result.holder = TagHolder(fd);
    }
    // Any other failure (ENOLCK, EINVAL, EOPNOTSUPP: a file system or
    // kernel without these locks) leaves the list unlocked, as before.
    return result;
  }
  // The name tag is a courtesy: without it a second editor is still kept
  // out, it just cannot say by whom.
  struct flock tag = Range(F_RDLCK, kListTagOffset, 1);
  (void)SysFcntlLock(fd, F_SETLK, tag);
  result.state = ListLockState::kLocked;
  return result;
}

NameTarget WhatNamePointsAt(std::string_view name, int fd) {
  struct stat named {};
  struct stat open {};
  if (SysStat(std::string(name).c_str(), named) < 0 || SysFstat(fd, open) < 0) {
    return NameTarget::kNoFile;
  }
  const bool same = named.st_dev == open.st_dev && named.st_ino == open.st_ino;
  return same ? NameTarget::kSameFile : NameTarget::kOtherFile;
}

IoStatus OpenLockedList(RecordFile& f, std::string_view name, int record_size) {
  for (;;) {
    IoStatus st = OpenRecordFile(f, name, record_size);
    if (!st.ok()) return st;
    const ListLock lock = LockListFile(f.fd);
    if (lock.state == ListLockState::kUnsupported) return {};
    // Invariant: a lock counts only on the file the name points at. Another
    // editor's Save may have renamed a new file into place after our open;
    // the file we hold (or found held) is then a stale one.
    if (WhatNamePointsAt(name, f.fd) == NameTarget::kSameFile) {
      if (lock.state == ListLockState::kLocked) return {};
      (void)CloseRecordFile(f);  // nothing written: its close loses nothing
      return PlainStatus(kErrAccessDenied, HeldExplanation(name, lock.holder));
    }
    (void)CloseRecordFile(f);  // a stale file, never written
  }
}

}  // namespace vt
