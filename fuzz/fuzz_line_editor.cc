// The line editor against the line its echo draws: whatever the keys, the
// line never passes kLineMax, and the echo (each byte at the cursor, BS one
// place back), applied to a model of the screen line, shows exactly the
// line, the cursor right after it and nothing further (the echo is code
// page 437 glyphs, only BS acts). A line ended by Enter
// becomes the previous line of the next, as ReadLine does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "line_editor.h"

namespace {

[[noreturn]] void Fail(const char* what, std::size_t key) {
  std::fprintf(stderr, "fuzz_line_editor: %s (key %zu)\n", what, key);
  std::abort();
}

struct ScreenLine {
  std::string cells;  // what the terminal shows, blanks included
  std::size_t cursor = 0;
};

void Draw(ScreenLine& line, const std::string& echo, std::size_t key) {
  for (const char ch : echo) {
    if (ch == '\b') {
      if (line.cursor == 0) Fail("a backspace at the start of the line", key);
      --line.cursor;
    } else if (static_cast<unsigned char>(ch) < 32) {  // 127 and up are glyphs
      Fail("a control byte in the echo", key);
    } else {
      if (line.cursor == line.cells.size()) line.cells.push_back(' ');
      line.cells[line.cursor++] = ch;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte is the length of the previous line; its text, as a line
  // the editor gave, has no byte under 32.
  if (size == 0) return 0;
  std::size_t at = 1;
  std::string previous;
  while (previous.size() < data[0] && at < size) {
    previous.push_back(static_cast<char>(data[at++] | 32));
  }
  vt::LineEditor editor;
  editor.previous = previous;
  ScreenLine screen;
  for (; at < size; ++at) {
    std::string echo;
    vt::EditLine(editor, data[at], echo);
    if (editor.text.size() > vt::kLineMax) Fail("the line is longer than its limit", at);
    if (editor.done) {
      if (echo.size() < 2 || echo.compare(echo.size() - 2, 2, "\r\n") != 0) {
        Fail("Enter does not end the echo with CR LF", at);
      }
      echo.resize(echo.size() - 2);
    }
    Draw(screen, echo, at);
    if (screen.cursor != editor.text.size() ||
        screen.cells.compare(0, screen.cursor, editor.text) != 0) {
      Fail("the echo does not show the line", at);
    }
    if (screen.cells.find_first_not_of(' ', screen.cursor) != std::string::npos) {
      Fail("the echo leaves characters after the line", at);
    }
    if (editor.done) {
      previous = editor.text;
      editor = vt::LineEditor{};
      editor.previous = previous;
      screen = ScreenLine{};
    }
  }
  return 0;
}
