// The line editor behind ReadLine, as a pure piece: it takes one key at a
// time and says what to echo, so its editing is tested without a console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

inline constexpr std::size_t kLineMax = 126;

struct LineEditor {
  std::string text;           // the line so far (code page 437)
  std::string_view previous;  // the line before, for Ctrl-D / Ctrl-F
  bool extended = false;      // the last key was 0: its scan code follows
  bool done = false;          // Enter was pressed
};

// Applies one key code from GetKey; appends the bytes to echo (code page
// 437: the caller shows them as glyphs, 8 moves back) to echo.
// REQUIRES: !editor.done.
void EditLine(LineEditor& editor, std::uint8_t key, std::string& echo);

}  // namespace vt
