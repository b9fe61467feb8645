// Runs a program without a terminal, with its standard streams set up the
// way a fault test needs (a broken pipe, closed descriptors, typed keys on a
// pipe), and reports how it ended and how much processor time it used, so
// a test can tell a clean end from a hang or a busy loop.
#pragma once

#include <string>
#include <vector>

namespace vt::test {

enum class StdoutMode {
  kBrokenPipe,  // a pipe whose reading end is closed before the program starts
  kClosed,      // descriptor 1 closed
  kDevNull,
  kCaptured,  // a pipe read into PlainRunResult::stdout_text
};

struct PlainRunOptions {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string cwd;
  std::string stdin_bytes;    // given on a pipe, then end of input
  bool stdin_closed = false;  // descriptor 0 closed instead
  StdoutMode stdout_mode = StdoutMode::kDevNull;
  int timeout_ms = 10000;
  std::string term = "dumb";  // TERM
};

struct PlainRunResult {
  bool timed_out = false;   // killed after timeout_ms
  int exit_code = -1;       // when it exited
  int term_signal = 0;      // when a signal ended it
  double cpu_seconds = 0;   // user + system time of the child
  std::string stdout_text;  // with StdoutMode::kCaptured
  std::string stderr_text;
};

// Runs the program to its end (or kills it after timeout_ms). The
// environment is PATH and TERM (dumb unless options say otherwise), NO_COLOR
// unset.
PlainRunResult RunPlain(const PlainRunOptions& options);

}  // namespace vt::test
