/*
 * Forks a child that redirects its standard streams and changes folder before calling the
 * function, while the parent polls for its end. The output files are read back only once the child
 * has ended or been killed.
 */
#include "folder_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "test_files.h"

namespace vt::test {

FolderChildResult RunInFolderChild(const std::string& dir, const std::string& scratch,
                                   const std::function<void()>& body) {
  const std::string out_path = scratch + "/stdout";
  const std::string err_path = scratch + "/stderr";
  std::fflush(nullptr);  // nothing of the test's own buffers in the child's output
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(250);
    }
    body();
    _exit(0);
  }
  FolderChildResult r;
  if (pid < 0) return r;
  // Counts sleeps, not clock time: 2001 polls, 5 ms apart.
  for (int waited = 0; waited <= 10000; waited += 5) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    usleep(5000);
  }
  // Status -1 also covers a child that a signal ended. That one is already reaped, so waitpid
  // gives -1 rather than 0 and no kill is sent to its old pid.
  if (r.status == -1 && waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  r.out = ReadFileBytes(out_path);
  r.err = ReadFileBytes(err_path);
  return r;
}

}  // namespace vt::test
