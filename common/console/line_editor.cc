// Line editing keys: 32 and up store and echo; Backspace and Ctrl-S erase
// one, Esc and Ctrl-A all (each erased character echoes BS space BS);
// Ctrl-D and Ctrl-F bring back one or all further characters of the
// previous line from the current position; Enter ends the line.
#include "line_editor.h"

#include "key_decoder.h"

namespace vt {
namespace {

void Store(LineEditor& e, char ch, std::string& echo) {
  if (e.text.size() >= kLineMax) return;
  e.text.push_back(ch);
  echo.push_back(ch);
}

void EraseOne(LineEditor& e, std::string& echo) {
  if (e.text.empty()) return;
  e.text.pop_back();
  echo += "\b \b";
}

// Brings back up to count characters of the previous line.
void Recall(LineEditor& e, std::size_t count, std::string& echo) {
  while (count-- > 0 && e.text.size() < e.previous.size() && e.text.size() < kLineMax) {
    Store(e, e.previous[e.text.size()], echo);
  }
}

}  // namespace

void EditLine(LineEditor& e, std::uint8_t key, std::string& echo) {
  if (e.extended) {  // the scan code of an extended key: ignored
    e.extended = false;
    return;
  }
  switch (key) {
    case kKeyExtended: e.extended = true; break;
    case kKeyBackspace:
    case kKeyCtrlS: EraseOne(e, echo); break;
    case kKeyEsc:
    case kKeyCtrlA:
      while (!e.text.empty()) EraseOne(e, echo);
      break;
    case kKeyCtrlD: Recall(e, 1, echo); break;
    case kKeyCtrlF: Recall(e, kLineMax, echo); break;
    case kKeyEnter:
      echo += "\r\n";
      e.done = true;
      break;
    default:
      if (key >= 32) Store(e, static_cast<char>(key), echo);
      break;
  }
}

}  // namespace vt
