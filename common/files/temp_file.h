// The temporary names of a replacement and the files under them: names of
// random letters (getrandom(2)), a named temporary file for file systems
// without unnamed ones, and the step that puts an unnamed file in place of
// the target through a temporary name in a short-lived child.
#pragma once

#include <string>

namespace vt {

// Six letters and digits from getrandom(2) into letters, a different six
// at each call. False, with errno, when the system gives no random bytes.
[[nodiscard]] bool TempLetters(std::string& letters);

// Fills the XXXXXX at the end of templ with TempLetters and creates that
// file in dir_fd's folder (SysCreateExclusive: O_EXCL, mode 0600, never
// through a link). A name that exists is given up for other letters, up
// to 100 names. Returns the descriptor or -1 with errno; EINVAL, templ
// untouched, for a template shorter than six.
[[nodiscard]] int MakeTempFile(int dir_fd, char* templ);

// Links the unnamed file fd as temp, then renames temp over target, both
// names in dir_fd's folder: in a short-lived child process with every
// signal blocked, so that killing the program between the two leaves no
// file named temp. EEXIST when temp exists. The hook sees a linkat and a
// rename, asked before the child starts.
[[nodiscard]] int LinkAndRename(int fd, int dir_fd, const char* temp, const char* target);

}  // namespace vt
