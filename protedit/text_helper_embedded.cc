// The helper carried inside protedit (fully static build): its bytes are
// copied into a file in memory, which is then run. No folder needs to be
// writable and nothing is left behind; the descriptor is closed on exec.
#include <cerrno>
#include <cstddef>

#include "sys_io.h"
#include "text_helper.h"

// The helper's bytes, placed by text_helper_bytes.S in a read-only section
// of their own; the editor never touches those pages.
extern "C" const unsigned char vt_text_helper_begin[];
extern "C" const unsigned char vt_text_helper_end[];

namespace vt {

void RunTextHelper(char* const argv[]) {
  const int fd = SysMemfdCreate(kTextHelperName);
  if (fd < 0) FailTextHelper(kTextHelperName, errno);
  const auto size = static_cast<std::size_t>(vt_text_helper_end - vt_text_helper_begin);
  const Transfer written = SysWriteFull(fd, vt_text_helper_begin, size);
  if (written.bytes != size) FailTextHelper(kTextHelperName, written.err != 0 ? written.err : EIO);
  SysExecFd(fd, argv);
  FailTextHelper(kTextHelperName, errno);
}

}  // namespace vt
