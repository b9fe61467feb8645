#include "standard_descriptors.h"

#include <fcntl.h>

#include <cerrno>

#include "sys_io.h"

namespace vt {

// Without this, a program started with standard output closed would get
// descriptor 1 for the first data file it opens (USERSNEW, a protocol list)
// and the console would write its text into that file.
void HoldStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is fd itself, as those below it are open.
    // Held for the whole run, never closed; where even /dev/null cannot be
    // opened the slot stays free, as before.
    (void)SysOpen("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
  }
}

}  // namespace vt
