#include "list_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "file_kind.h"
#include "sys_io.h"

namespace vt {

namespace {

constexpr int kMaxLockAttempts = 10;  // as many as a look-up's

struct flock Range(short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return lock;
}

bool IsLock(const struct flock& lock, short type, off_t start, off_t length) {
  return lock.l_type == type && lock.l_start == start && lock.l_len == length;
}

// Who holds the list, for a lock that could not be taken. An editor names
// itself by its tag, a classic read lock of exactly the tag byte (or has
// only its guard byte, when the tag failed); any other lock in the way,
// such as a reader's whole-file lock (which covers the guard byte too), is
// another program's. A classic lock gives its pid, an open-file-description
// lock none (-1).
void FindHolder(int fd, ListLock& lock) {
  struct flock tag = Range(F_WRLCK, kListTagOffset, 1);
  if (SysFcntlLock(fd, F_GETLK, tag) == 0 && IsLock(tag, F_RDLCK, kListTagOffset, 1)) {
    lock.holder = tag.l_pid > 0 ? tag.l_pid : 0;
    return;
  }
  struct flock guard = Range(F_WRLCK, kListGuardOffset, 1);
  if (SysFcntlLock(fd, F_GETLK, guard) < 0 || guard.l_type == F_UNLCK) return;
  // An editor without its tag: an open-file-description lock (pid -1) of
  // exactly the guard byte.
  if (IsLock(guard, F_WRLCK, kListGuardOffset, 1) && guard.l_pid == -1) return;
  lock.other_program = true;
  lock.holder = guard.l_pid > 0 ? guard.l_pid : 0;
}

std::string HeldExplanation(std::string_view name, const ListLock& lock) {
  std::string text = std::string(name) + (lock.other_program ? " is locked by another program"
                                                             : " is open in another protedit");
  if (lock.holder > 0) text += " (process " + std::to_string(lock.holder) + ")";
  return text;
}

}  // namespace

ListLock LockListFile(int fd) {
  ListLock result;
  struct flock keep_out = Range(F_WRLCK, kListGuardOffset, 1);
  if (SysFcntlLock(fd, F_OFD_SETLK, keep_out) < 0) {
    if (errno == EAGAIN || errno == EACCES) {
      result.state = ListLockState::kHeld;
      FindHolder(fd, result);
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
  // Through the look-up the open took, so both see the same file (the
  // kernel's own stat would follow links the look-up refuses or reads).
  FileLookup found;
  struct stat open {};
  if (!LookUpBoardFile(name, found).ok() || !found.exists || SysFstat(fd, open) < 0) {
    return NameTarget::kNoFile;
  }
  const bool same = found.st.st_dev == open.st_dev && found.st.st_ino == open.st_ino;
  return same ? NameTarget::kSameFile : NameTarget::kOtherFile;
}

IoStatus OpenLockedList(RecordFile& f, std::string_view name, int record_size, bool* unlocked) {
  for (int attempt = 0; attempt < kMaxLockAttempts; ++attempt) {
    IoStatus st = OpenRecordFile(f, name, record_size);
    if (!st.ok()) return st;
    const ListLock lock = LockListFile(f.fd);
    if (lock.state == ListLockState::kUnsupported) {
      if (unlocked != nullptr) *unlocked = true;
      return {};
    }
    // Invariant: a lock counts only on the file the name points at. Another
    // editor's Save may have renamed a new file into place after our open;
    // the file we hold (or found held) is then a stale one.
    if (WhatNamePointsAt(name, f.fd) == NameTarget::kSameFile) {
      if (lock.state == ListLockState::kLocked) return {};
      (void)CloseRecordFile(f);  // nothing written: its close loses nothing
      return PlainStatus(kErrAccessDenied, HeldExplanation(name, lock));
    }
    (void)CloseRecordFile(f);  // a stale file, never written
  }
  return PlainStatus(kErrAccessDenied, std::string(name) + " kept changing while it was opened (" +
                                           std::to_string(kMaxLockAttempts) + " tries)");
}

}  // namespace vt
