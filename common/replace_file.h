// Replacing a file so that it is never half-written: the new content goes to
// a temporary file beside the target (created with O_EXCL), which is synced
// and renamed over the target, and the directory is synced. On failure the
// temporary file is removed and the target stays as it was. The temporary
// file's path is registered with the signal paths, so Ctrl-C, SIGTERM and
// SIGHUP remove it too. A target that is a symbolic link is followed: the
// file it points at is replaced and the link stays.
#pragma once

#include <string>
#include <string_view>

#include "record_file.h"
#include "status.h"

namespace vt {

struct FileReplacement {
  RecordFile file;          // the temporary file, open for writing
  std::string target;       // the file it will replace, as the operator named it
  std::string path;         // where the new file goes: target, or the file a link points at
  std::string temp_path;
  bool active = false;

  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();       // abandons an uncommitted replacement
};

// Creates the temporary file beside target, empty, open for writing records
// of record_size bytes. It takes the permission bits of an existing target,
// else 0666 less the umask.
IoStatus BeginReplacement(FileReplacement& r, std::string_view target, int record_size);

// Syncs the temporary file, closes it, renames it over the target and syncs
// the directory. On failure the temporary file is removed.
IoStatus CommitReplacement(FileReplacement& r);

// Closes and removes the temporary file; the target is untouched.
void AbandonReplacement(FileReplacement& r);

}  // namespace vt
