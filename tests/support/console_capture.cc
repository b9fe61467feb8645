/*
 * Backs a console with plain descriptors instead of a terminal. Typed bytes go into a pipe whose
 * write end is closed before the console starts, and output lands in an unnamed file that is read
 * back by position. Console code that ends its process runs in a forked child instead, whose
 * output pipes are read to their end before it is reaped.
 */
#include "console_capture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vt::test {

namespace {

std::string ReadAllFrom(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

std::string ReadFrom(int fd, std::size_t offset) {
  std::string text;
  char buffer[4096];
  for (;;) {
    // pread leaves the file offset alone, so the console's next write still lands after its last
    // one. With offset 10 and 4 bytes gathered, the next read starts at 14.
    const ssize_t n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(offset + text.size()));
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

void WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

ConsoleCapture::ConsoleCapture(std::string_view typed, const char* program_name, Charset charset) {
  int in[2];
  const char* base = std::getenv("TMPDIR");
  out_fd = open(base && *base ? base : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (pipe2(in, O_CLOEXEC) != 0 || out_fd < 0) {
    std::perror("ConsoleCapture");
    std::abort();
  }
  // Nothing reads the pipe yet, so more bytes than it holds would block here.
  WriteAllTo(in[1], typed);
  close(in[1]);
  in_fd = in[0];
  Start(con, program_name, charset);
}

ConsoleCapture::~ConsoleCapture() {
  close(in_fd);
  close(out_fd);
}

void ConsoleCapture::Start(Console& other, const char* program_name, Charset charset) const {
  StartConsole(other, ConsoleSetup{.program_name = program_name,
                                   .in_fd = in_fd,
                                   .out_fd = out_fd,
                                   .take_terminal = false,
                                   .charset = charset});
}

std::string ConsoleCapture::Output(Console& c) {
  FlushOutput(c);
  std::string text = ReadFrom(out_fd, seen);
  // Only this call moves seen; Written leaves it, so its text is returned again here. The offset
  // covers the whole file, whichever console wrote to it.
  seen += text.size();
  return text;
}

std::string ConsoleCapture::Written() const { return ReadFrom(out_fd, seen); }

ChildResult RunConsoleChild(std::string_view typed, const std::function<void(Console&)>& body) {
  int in[2], out[2], err[2];
  ChildResult result;
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child's own copy of in[1] must go too, or its standard input would never reach an end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    Console con;
    StartConsole(con, ConsoleSetup{.program_name = "test", .take_terminal = false});
    body(con);
    _exit(77);  // body returned: not what any test wants
  }
  // While the parent held out[1] or err[1], ReadAllFrom would wait forever for the end of file.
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
