// One editor per protocol list: a kernel advisory lock on the list file
// itself, taken without waiting. Any program that changes a list (the
// editor, an import) takes the same lock through these functions.
//
// The lock is two fcntl locks on the file, both far above its records, so
// that a reader's shared lock of any range below kListGuardOffset (a board
// run under a DOS emulator that maps file sharing to record locks) is
// granted while an editor holds the list:
// - an open-file-description (OFD) write lock on the byte at
//   kListGuardOffset keeps every other editor out. It belongs to the open
//   file, not the process: moving the descriptor keeps it, closing some
//   other descriptor of the same file does not drop it, and the kernel drops
//   it when the last descriptor of that open file closes, however the holder
//   ends. Earlier releases locked [0, kListTagOffset), which holds this
//   byte, so they and this one still keep each other out;
// - a classic (process-owned) read lock on the byte at kListTagOffset names
//   the holder, because only classic locks report their owner's pid.
#pragma once

#include <sys/types.h>

#include <string_view>

#include "record_file.h"
#include "status.h"

namespace vt {

// Far past any list's end; locks may lie beyond the end of a file.
inline constexpr off_t kListTagOffset = off_t{1} << 62;
inline constexpr off_t kListGuardOffset = kListTagOffset - 1;

enum class ListLockState {
  kLocked,       // this open file holds the lock now
  kHeld,         // another open file holds it
  kUnsupported,  // the file system has no locks: the list goes unlocked
};

struct [[nodiscard]] ListLock {
  ListLockState state = ListLockState::kUnsupported;
  pid_t holder = 0;            // with kHeld: the holding process, 0 when unknown
  bool other_program = false;  // with kHeld: the lock in the way is no editor's
};

// Tries to take the lock on the list open at fd (open for writing).
ListLock LockListFile(int fd);

// What name points at now, compared with the file open at fd.
enum class NameTarget {
  kSameFile,   // the same device and inode (a symbolic or hard link counts)
  kOtherFile,  // another file took the name (renamed into place)
  kNoFile,     // nothing that can be seen under the name
};
[[nodiscard]] NameTarget WhatNamePointsAt(std::string_view name, int fd);

// Opens the list name for reading and writing as f (record_size bytes) and
// takes the lock on it. When the name was replaced between the open and the
// lock (another editor's Save put a new file there), it starts again on the
// new file, up to 10 times ("NAME kept changing while it was opened (10
// tries)" after that). Gives 5 with the plain explanation "NAME is open in
// another protedit (process N)" when another editor holds the list, "NAME
// is locked by another program (process N)" when another program's lock
// is in the way (without the process for a lock that names none); f is
// then closed. A file system without locks gives the file open and unlocked,
// and sets *unlocked where given.
// REQUIRES: f is not open.
IoStatus OpenLockedList(RecordFile& f, std::string_view name, int record_size,
                        bool* unlocked = nullptr);

}  // namespace vt
