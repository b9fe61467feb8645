// The helper as a file of its own: beside protedit, else where an
// installation puts it.
#include <cerrno>
#include <string>

#include "sys_io.h"
#include "text_helper.h"

namespace vt {

void RunTextHelper(char* const argv[]) {
  std::string self;
  std::string tried = kTextHelperName;
  int err = ENOENT;
  if (SysRealPath("/proc/self/exe", self)) {
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    for (const char* place : {"", "../lib/vantorel-tools/"}) {
      tried = folder + place + kTextHelperName;
      (void)SysExec(tried.c_str(), argv);  // returns only on failure, errno telling why
      err = errno;
      if (err != ENOENT) break;
    }
  } else {
    err = errno;
  }
  FailTextHelper(tried.c_str(), err);
}

}  // namespace vt
