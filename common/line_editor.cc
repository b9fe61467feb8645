// Line editing keys: 32 and up store and echo; Backspace and Ctrl-S erase
// one, Esc and Ctrl-A all (each erased character echoes BS space BS);
// Ctrl-D and Ctrl-F bring back one or all further characters of the
// previous line from the current position; Enter ends the line.
#include "line_editor.h"

namespace vt {
namespace {

constexpr std::uint8_t kCtrlA = 1;
constexpr std::uint8_t kCtrlD = 4;
constexpr std::uint8_t kCtrlF = 6;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kCtrlS = 19;
constexpr std::uint8_t kEsc = 27;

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
  if (e.extended) {              // the scan code of an extended key: ignored
    e.extended = false;
    return;
  }
  switch (key) {
    case 0:
      e.extended = true;
      break;
    case kBackspace:
    case kCtrlS:
      EraseOne(e, echo);
      break;
    case kEsc:
    case kCtrlA:
      while (!e.text.empty()) EraseOne(e, echo);
      break;
    case kCtrlD:
      Recall(e, 1, echo);
      break;
    case kCtrlF:
      Recall(e, kLineMax, echo);
      break;
    case kEnter:
      echo += "\r\n";
      e.done = true;
      break;
    default:
      if (key >= 32) Store(e, static_cast<char>(key), echo);
      break;
  }
}

}  // namespace vt
