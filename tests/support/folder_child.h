// A piece of a program run in a child process in a given folder, as the
// program would run there: standard input from /dev/null, standard output
// and error into files, and a bound on how long it may take.
#pragma once

#include <functional>
#include <string>

namespace vt::test {

struct FolderChildResult {
  int status = -1;  // the exit status; -1 when killed, or not ended within 10 s
  std::string out;
  std::string err;
};

// Runs body in a child process whose current folder is dir, its output and
// errors in files of scratch. The child ends with 0 when body returns.
FolderChildResult RunInFolderChild(const std::string& dir, const std::string& scratch,
                                   const std::function<void()>& body);

}  // namespace vt::test
