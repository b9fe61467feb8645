/*
 * Masks text byte for byte, so its length never changes.
 */
#include "shown_text.h"

#include <unistd.h>

#include "sys_io.h"

namespace vt {

std::string ShownText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126) c = '?';
  }
  return shown;
}

void WriteStderrLine(std::string_view text) {
  // Added after the masking, which would turn the newline (10) into '?'.
  const std::string line = ShownText(text) + '\n';
  (void)SysWriteFull(STDERR_FILENO, line.data(), line.size());
}

}  // namespace vt
