// Line and number input through the line editor.
#include "console.h"
#include "line_editor.h"
#include "number_word.h"

namespace vt {

std::string ReadLine(Console& con, int n) {
  if (!con.pending.ok()) return "";
  LineEditor editor;
  editor.previous = con.previous_line;
  std::string echo;
  while (!editor.done) {
    echo.clear();
    EditLine(editor, GetKey(con), echo);
    WriteText(con, echo);
  }
  con.previous_line = editor.text;
  if (n < 0) n = 0;
  if (editor.text.size() > static_cast<std::size_t>(n))  // mutate: equivalent: at n it keeps all
    editor.text.resize(static_cast<std::size_t>(n));
  return editor.text;
}

NumberResult ReadNumber(Console& con) {
  // While a failure is pending input does nothing and gives 0.
  if (!con.pending.ok()) return NumberResult{true, 0};
  std::string line;
  std::size_t start = 0;
  do {
    line = ReadLine(con, static_cast<int>(kLineMax));
    start = line.find_first_not_of(' ');
  } while (start == std::string::npos);
  const std::size_t end = line.find(' ', start);
  NumberResult result;
  const std::string_view word = std::string_view(line).substr(
      start, end == std::string::npos ? std::string::npos : end - start);
  result.ok = ParseNumberWord(word, result.value);
  if (!result.ok) result.value = 0;
  return result;
}

}  // namespace vt
