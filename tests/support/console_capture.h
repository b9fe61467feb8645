// A Console for unit tests: the bytes typed are its input (followed by the
// end of input), and what it writes goes to a temporary file the test reads
// back. RunConsoleChild runs a piece of console code in a child process, for
// the paths that end the program.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "console.h"

namespace vt::test {

struct ConsoleCapture {
  Console con;  // started on the capture (no terminal taken)

  // REQUIRES: typed fits in a pipe (64 KiB).
  explicit ConsoleCapture(std::string_view typed = "", const char* program_name = "test",
                          Charset charset = Charset::kUtf8);
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Starts another console on the same input and output, for one that lives
  // in a program's state.
  void Start(Console& other, const char* program_name = "test",
             Charset charset = Charset::kUtf8) const;
  // What c wrote since the previous call (flushed first).
  std::string Output(Console& c);
  std::string Output() { return Output(con); }
  // What has reached the output file so far, without a flush.
  std::string Written() const;

  int in_fd = -1;   // read end of the typed bytes
  int out_fd = -1;  // the temporary file
  std::size_t seen = 0;
};

// Writes all of bytes to fd (a pipe, say); stops at the first failure.
void WriteAllTo(int fd, std::string_view bytes);

struct ChildResult {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;     // its standard output
  std::string err;     // its standard error
};

// Runs body on a Console in a child process (standard output and error are
// pipes, input is typed then its end); body must end the program.
ChildResult RunConsoleChild(std::string_view typed, const std::function<void(Console&)>& body);

}  // namespace vt::test
