// Replacing a board file so that a crash, a full disk or a signal leaves
// either the old content or the whole new content.
//
// The usual way: the new content goes to a new file in the target's folder,
// unnamed (O_TMPFILE) where the file system has it, else a named temporary
// file ".NAME.XXXXXX", created while signals wait and registered with the
// signal paths before they can run. The commit flushes the new file, names
// it (linkat, then rename over the target) and flushes the folder. The new
// file takes the old one's owner and group, extended attributes (ACLs
// included) and permission bits; a new target gets what a plain create
// gives.
//
// In place, where a new file would lose something or cannot be made: the
// target has more than one hard link, its owner, group or an attribute
// cannot be given to a new file (the saving user is not its owner), or its
// folder refuses new files (EACCES, EPERM, EROFS). The target itself is
// then written from its start, through the caller's descriptor of it when
// one is given. ReserveReplacement makes room for the new length first,
// without changing the file's length (a full disk then changes nothing);
// the commit cuts the file to what was written and flushes it. A crash in
// place can leave new records followed by old ones, never bytes nobody
// wrote and never a file shorter than the old or the new content. Where a
// rewrite is long, KeepOldContent keeps a copy of the old bytes, which an
// abandoned rewrite puts back.
//
// Only regular files are replaced (file_kind.h); a symbolic link is
// followed where the look-up accepts it, and the link stays. Every step
// acts on names in the folder descriptor the look-up opened.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "file_kind.h"
#include "held_signals.h"
#include "record_file.h"
#include "status.h"

namespace vt {

struct FileReplacement {
  // Where the new content is written. After a commit: the file now under the
  // target's name, still open for reading and writing.
  RecordFile file;
  std::string target;           // the file it replaces, as the operator named it
  std::string path;             // where that file lies: target, or what a link leads to
  FileLookup where;             // its folder, open, and its name there
  std::string temp_path;        // the temporary file's path while it has one
  std::string temp_name;        // the same name within the folder
  bool active = false;          // begun, and neither committed nor abandoned
  bool in_place = false;        // the target itself is being rewritten
  bool folder_refused = false;  // in place because the folder refuses new files
  bool target_existed = false;
  bool unnamed = false;  // the new file (in place: the old content's copy) is an O_TMPFILE
  off_t old_size = 0;    // in place: the target's length before
  int old_copy_fd = -1;  // in place: the copy KeepOldContent made, or -1
  HeldSignals held;      // in place: the ending signals wait for the commit

  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();  // abandons an uncommitted replacement
};

// Prepares the replacement of target, for records of record_size bytes:
// the new file, empty, or (in place) the target at its start. current_fd,
// when not -1, is the caller's own open descriptor of the target (read and
// write); in place it is written through (a duplicate of it), so locks on
// it hold. Fails, changing nothing, for a target that is not a regular
// file (5), an existing target that cannot be opened for writing ("cannot
// open NAME for writing"), and a new file that cannot be made where no
// in-place rewrite stands in ("cannot create NAME", naming the folder when
// it refuses new files). In place, Ctrl-C, SIGTERM, SIGHUP and the other
// ending signals are held from here until the commit or the abandonment
// (held_signals.h), then act.
IoStatus BeginReplacement(FileReplacement& r, std::string_view target, int record_size,
                          int current_fd = -1);

// In place: reserves bytes for the new content without changing the
// target's length (fallocate with FALLOC_FL_KEEP_SIZE; where the file
// system has no such call, its free space is checked instead); call it
// before the first write. No room gives 101 with the target byte for byte
// as it was. For a new file it does nothing.
IoStatus ReserveReplacement(FileReplacement& r, std::int64_t bytes);

// In place: copies the target's old content into a file of its own in the
// same folder (unnamed where the file system can, else a named temporary
// file removed on every ending but a crash), so that AbandonReplacement can
// put it back. Costs the old content's size on the disk until the commit
// or the abandonment. Call it before the first write; for a new file it
// does nothing. A copy that cannot be made gives its failure (101 for no
// room) with the target as it was.
IoStatus KeepOldContent(FileReplacement& r);

// Puts the new content in place: flushes the new file, names it and
// flushes the folder; in place, cuts the target to what was written and
// flushes it. On failure before the rename the target is untouched and the
// new file removed. A folder flush that fails after the rename gives 101
// with "NAME was replaced, but flushing its folder failed".
IoStatus CommitReplacement(FileReplacement& r);

// Drops the new file; the target is untouched. In place the target stays
// as far as it was written, or, with a copy kept, gets its old bytes and
// length back (flushed) before the copy is dropped. Safe to call when
// nothing is active.
void AbandonReplacement(FileReplacement& r);

// The standard-error note for a commit in place that stood in for a folder
// refusing new files; empty otherwise.
std::string ReplacementNote(const FileReplacement& r);

}  // namespace vt
