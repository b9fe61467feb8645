// Text from outside a program (a file or mount point name, an argument, a
// parser's message) as a message shows it, and the one writer of lines on
// standard error.
#pragma once

#include <string>
#include <string_view>

namespace vt {

// Printable ASCII (32 to 126) kept, every other byte '?': no name can break
// a line or send the terminal an escape, the C1 controls 128 to 159 (which
// some terminals take as escapes) included.
std::string ShownText(std::string_view text);

// Writes ShownText(text) and a line end to standard error in one write; a
// failure is ignored, as there is nowhere left to report it.
void WriteStderrLine(std::string_view text);

}  // namespace vt
