// The walk behind every look-up of a board file (file_kind.h): a name is
// resolved one component at a time from a held folder descriptor, and the
// kernel never follows a symbolic link on its own. A link met anywhere on
// the way (in the folder part of the name, at its end, inside a link's
// target) is read and its target walked in turn, so every link passes the
// owner rule:
// - a link that root or the effective user owns is followed;
// - any other link only when its owner owns what it leads to (the file or
//   folder its target reaches), and never into /proc;
// - a link inside /proc (/proc/self, /proc/PID/fd/N: links whose target
//   is no path) is followed by the kernel, and only when root or the
//   effective user owns it.
// ".." goes to the parent of the folder actually reached, not of the name
// as written.
#pragma once

#include <sys/types.h>

#include <string_view>

#include "file_kind.h"
#include "status.h"

namespace vt {

struct WalkEnd {
  bool through_link = false;    // the last component was reached through a link
  uid_t name_folder_owner = 0;  // of the folder the name's own last component is in
  bool changed = false;         // failed because a name changed under the walk
};

// Walks name to its last component. On success found.dir_fd holds the
// folder it is in, found.base its name there ("." when name ends at a
// folder), found.path a path for messages, and found.st its status
// (never a link's own, except where found.follow_last says the open must
// let the kernel follow a link in /proc); found.exists is false when
// nothing has that name (the folder exists). A refused link gives 5 with
// a whole text; a component that changed kind or identity between two
// calls sets end.changed.
IoStatus WalkPath(std::string_view name, FileLookup& found, WalkEnd& end);

}  // namespace vt
