/*
 * Reports why the helper could not start, then ends the process.
 */
#include "text_helper.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "sys_io.h"

namespace vt {

void FailTextHelper(const char* what, int err) {
  const std::string line =
      std::string("protedit: cannot run ") + what + ": " + std::strerror(err) + "\n";
  (void)SysWriteFull(STDERR_FILENO, line.data(), line.size());  // nowhere else to report
  // Skips atexit handlers and leaves stdio buffers unflushed.
  _exit(2);
}

}  // namespace vt
