// A Console on pipes for unit tests: typed bytes go in through one pipe,
// what the console writes comes out of another. RunConsoleChild runs a
// piece of console code in a child process, for the paths that end it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>

#include "console.h"

namespace vt::test {

inline void WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

inline std::string ReadAllFrom(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Input is all of typed followed by the end of input.
struct PipeConsole {
  Console con;
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};

  explicit PipeConsole(std::string_view typed) {
    if (pipe(in) != 0 || pipe(out) != 0) return;
    WriteAllTo(in[1], typed);
    close(in[1]);
    in[1] = -1;
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    StartConsole(con, ConsoleSetup{.program_name = "test", .in_fd = in[0], .out_fd = out[1],
                                   .take_terminal = false});
  }
  ~PipeConsole() {
    for (int fd : {in[0], in[1], out[0], out[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  PipeConsole(const PipeConsole&) = delete;
  PipeConsole& operator=(const PipeConsole&) = delete;

  // What was written since the last call.
  std::string Output() {
    FlushOutput(con);
    return ReadAllFrom(out[0]);
  }
};

struct ChildResult {
  int exit_code = -1;      // -1 when it did not exit normally
  std::string out;         // its standard output
  std::string err;         // its standard error
};

// Runs body on a Console in a child process (standard output and error are
// pipes, input is typed then its end); body must end the program.
inline ChildResult RunConsoleChild(std::string_view typed, const std::function<void(Console&)>& body) {
  int in[2], out[2], err[2];
  ChildResult result;
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    Console con;
    StartConsole(con, ConsoleSetup{.program_name = "test", .take_terminal = false});
    body(con);
    _exit(77);             // body returned: not what any test wants
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  WriteAllTo(in[1], typed);
  close(in[1]);
  result.out = ReadAllFrom(out[0]);
  result.err = ReadAllFrom(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace vt::test
