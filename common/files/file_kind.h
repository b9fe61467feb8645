// Board files are regular files. A device, a FIFO, a socket or a directory
// under a board file's name is refused before anything opens it (opening a
// device can act on it, opening a FIFO can block), and a symbolic link is
// followed only to an existing regular file.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "status.h"

namespace vt {

struct FileLookup {
  bool exists = false;
  std::string path;   // name, or the absolute path of the file a link leads to
  struct stat st {};  // of that file, when it exists
};

// Looks name up. Success when it is a regular file (directly or through
// links; exists set) or when nothing has that name (exists false). A file of
// another kind, or a link that leads nowhere, gives 5 with a whole text such
// as "PROT_S.DAT is not a regular file (character device)".
IoStatus LookUpBoardFile(std::string_view name, FileLookup& found);

// After an open: 5 with the same text when fd turned out not to be a
// regular file (it changed after the look-up).
IoStatus CheckOpenedBoardFile(int fd, std::string_view name);

}  // namespace vt
