#include "text_helper.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "sys_io.h"

namespace vt {

void RunTextHelper(char* const argv[]) {
  std::string self;
  std::string tried = kTextHelperName;
  int err = ENOENT;
  if (SysRealPath("/proc/self/exe", self)) {
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    for (const char* place : {"", "../lib/vantorel-tools/"}) {
      tried = folder + place + kTextHelperName;
      SysExec(tried.c_str(), argv);
      err = errno;
      if (err != ENOENT) break;
    }
  } else {
    err = errno;
  }
  const std::string line =
      std::string("protedit: cannot run ") + tried + ": " + std::strerror(err) + "\n";
  SysWriteFull(STDERR_FILENO, line.data(), line.size());
  _exit(2);
}

}  // namespace vt
