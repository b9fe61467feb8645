/*
 * Words the warning for a list whose lock may not keep other editors out, and tests whether a lock
 * can be had.
 */
#include "lock_reach.h"

#include <fcntl.h>

#include "list_lock.h"
#include "mount_info.h"
#include "sys_io.h"

namespace vt {

std::string LockReachNotice(std::string_view name, int fd, bool lock_refused) {
  MountInfo mount;
  if (!MountOfFile(fd, mount)) return "";
  if (lock_refused) {
    return std::string(name) + " lies on " + mount.type +
           ", which gave no lock: another editor is not kept out.";
  }
  if (!LockStaysOnMount(mount)) return "";
  return std::string(name) + " lies on " + mount.type +
         ", whose locks do not reach other mounts or machines: another editor there is not "
         "kept out.";
}

bool LockRefused(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kListGuardOffset;
  probe.l_len = 1;
  // The query takes no lock; one held elsewhere comes back in probe, not as a failure, so a
  // negative result means refusal.
  return SysFcntlLock(fd, F_OFD_GETLK, probe) < 0;
}

}  // namespace vt
