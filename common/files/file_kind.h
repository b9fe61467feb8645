// Board files are regular files. A device, a FIFO, a socket or a directory
// under a board file's name is refused before anything opens it (opening a
// device can act on it, opening a FIFO can block).
//
// The board's folder may belong to another user than the one running the
// program (root runs the tools in a board user's folder), so a name there
// is not trusted to lead where it says:
// - a symbolic link is followed, one link at a time, only when the running
//   (effective) user owns it or it has the owner of what it leads to; so a
//   link planted by the folder's owner never leads to another user's file;
// - when the folder belongs to another user, a file with more than one hard
//   link is used only when the folder's owner owns it (a hard link to a
//   root file is the same attack where the kernel allows it).
// The look-up keeps the folder that holds the file open; the file is then
// opened, replaced and renamed relative to that descriptor, never through a
// link, and the open checks that it is the file that passed (device and
// inode), so a name or folder swapped in between is refused, not followed.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "status.h"

namespace vt {

struct FileLookup {
  bool exists = false;
  std::string path;   // name, or the path of the file a link leads to (for messages)
  int dir_fd = -1;    // the folder holding that file (O_PATH); closed by the destructor
  std::string base;   // the file's name in that folder
  struct stat st {};  // of that file, when it exists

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

// Opens the file found with flags (O_RDONLY or O_RDWR; O_CREAT where it did
// not exist), relative to its folder and never through a link. 5 with a
// whole text when the name is no longer the file the look-up checked, or
// not a regular file; 2 when nothing had the name and flags hold no
// O_CREAT (a file that appeared since is not opened); otherwise the open's
// own failure, with "cannot open NAME" (what_context when given).
IoStatus OpenFoundFile(const FileLookup& found, std::string_view name, int flags, int& fd,
                       const std::string& context = "");

// The look-up and, where the file exists (or flags hold O_CREAT), the open.
// A name that changed in between (another program renamed a file into
// place) is looked up again, a few times, each time under the same rules.
// fd is -1 when nothing has the name and flags hold no O_CREAT.
IoStatus LookUpAndOpen(std::string_view name, int flags, FileLookup& found, int& fd,
                       const std::string& context = "");

}  // namespace vt
