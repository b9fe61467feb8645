// Board files are regular files. A device, a FIFO, a socket or a directory
// under a board file's name is refused before anything opens it (opening a
// device can act on it, opening a FIFO can block).
//
// The board's folder may belong to another user than the one running the
// program (root runs the tools in a board user's folder), so a name there
// is not trusted to lead where it says:
// - every symbolic link met on the way, in any component of the name or of
//   a link's target, is followed only when root or the running (effective)
//   user owns it, or its owner owns what it leads to; so a link planted by
//   a folder's owner never leads to another user's file or folder
//   (path_walk.h has the whole rule, /proc's links included);
// - when the folder belongs to another user, a file with more than one hard
//   link is used only when the folder's owner owns it (a hard link to a
//   root file is the same attack where the kernel allows it).
// The look-up keeps the folder that holds the file open; the file is then
// opened, replaced and renamed relative to that descriptor, never through a
// link, and the open checks that it is the file that passed (device and
// inode), so a name or folder swapped in between is refused, not followed.
// A name that changes while it is looked up or opened is looked up again,
// at most 10 times in all, then refused: "NAME kept changing while it was
// opened (10 tries)".
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "status.h"

namespace vt {

// What a look-up takes: board files are regular files; a document read
// once (--import's FILE) may also be a FIFO or a character device (a pipe,
// /dev/stdin on a terminal).
enum class FileKinds { kRegularOnly, kStreamsToo };

struct FileLookup {
  bool exists = false;
  std::string path;          // name, or the path of the file a link leads to (for messages)
  int dir_fd = -1;           // the folder holding that file (O_PATH); closed by the destructor
  std::string base;          // the file's name in that folder
  struct stat st {};         // of that file, when it exists
  bool follow_last = false;  // base is a link in /proc that the open lets the kernel follow
  FileKinds kinds = FileKinds::kRegularOnly;  // what the look-up took

  FileLookup() = default;
  FileLookup(const FileLookup&) = delete;
  FileLookup& operator=(const FileLookup&) = delete;
  FileLookup(FileLookup&& other) noexcept;
  FileLookup& operator=(FileLookup&& other) noexcept;
  ~FileLookup();
};

// Looks name up. Success when it is a regular file (directly or through
// links that pass the rule above; exists set) or when nothing has that name
// (exists false). A file of another kind, a link that leads nowhere, a link
// or hard link the rule refuses gives 5 with a whole text such as
// "PROT_S.DAT is not a regular file (character device)".
IoStatus LookUpBoardFile(std::string_view name, FileLookup& found);
IoStatus LookUpFile(std::string_view name, FileKinds kinds, FileLookup& found);

// Opens the file found with flags (O_RDONLY or O_RDWR; O_CREAT where it did
// not exist), relative to its folder and never through a link (but the one
// link in /proc the look-up let the kernel follow, found.follow_last). 5 with a
// whole text when the name is no longer the file the look-up checked, or
// not a regular file; 2 when nothing had the name and flags hold no
// O_CREAT (a file that appeared since is not opened); otherwise the open's
// own failure, with "cannot open NAME" (what_context when given).
IoStatus OpenFoundFile(const FileLookup& found, std::string_view name, int flags, int& fd,
                       const std::string& context = "");

// The look-up and, where the file exists (or flags hold O_CREAT), the open.
// A name that changed in between (another program renamed a file into
// place) is looked up again, each time under the same rules (see above).
// fd is -1 when nothing has the name and flags hold no O_CREAT.
IoStatus LookUpAndOpen(std::string_view name, int flags, FileLookup& found, int& fd,
                       const std::string& context = "");
IoStatus LookUpAndOpenFile(std::string_view name, FileKinds kinds, int flags, FileLookup& found,
                           int& fd, const std::string& context = "");

}  // namespace vt
