// A Console writing into a temporary file, so tests can read what it wrote.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "console.h"

namespace vt::test {

struct ConsoleCapture {
  std::FILE* file = std::tmpfile();

  ConsoleCapture() = default;
  ~ConsoleCapture() {
    if (file != nullptr) std::fclose(file);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  void Start(Console& con) {
    StartConsole(
        con,
        ConsoleSetup{
            .program_name = "space", .in_fd = 0, .out_fd = fileno(file), .take_terminal = false});
  }

  // Everything written so far (UTF-8, line ends 13 10).
  std::string Text(Console& con) {
    FlushOutput(con);
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
      const ssize_t n = pread(fileno(file), buffer, sizeof buffer, offset);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      offset += n;
    }
    return text;
  }
};

}  // namespace vt::test
