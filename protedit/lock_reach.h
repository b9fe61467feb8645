// Where a list's lock reaches. The editor's lock is an fcntl lock: on a
// share that several mounts or machines use, it keeps out only the editors
// of the same mount where the file system keeps locks to itself (FUSE; NFS
// or CIFS mounted without them), and nowhere where the file system refused
// it. Save's check of the file against what was loaded then guards the list.
#pragma once

#include <string>
#include <string_view>

namespace vt {

// The notice for the list name open at fd, or "" where its lock keeps
// other editors out (and where the mount holding the file is not found):
// "NAME lies on TYPE, which gave no lock: another editor is not kept out."
// when lock_refused, else "NAME lies on TYPE, whose locks do not reach
// other mounts or machines: another editor there is not kept out." on a
// mount whose locks stay on it (LockStaysOnMount). TYPE is the file
// system type as the mount table names it.
std::string LockReachNotice(std::string_view name, int fd, bool lock_refused);

// True when the file system refuses the editor's kind of lock on the file
// open at fd (for reading will do): a test for the lock, which takes none.
bool LockRefused(int fd);

}  // namespace vt
