// The Change command: one field of one entry gets a new value.
#include <cstdint>
#include <string>

#include "commands.h"
#include "position_question.h"

namespace vt {

namespace {

void ShowField(Console& con, std::string_view label, std::string_view text) {
  WriteIn(con, kWhite, label);
  WriteDataIn(con, kLightCyan, text);
  EndLine(con);
}

// The answer, or "Undefined" for an empty one. Either is stored, so either
// sets edited_flag, also when it equals the old value.
std::string AskNewText(Editor& ed, std::string_view label) {
  Console& con = ed.con;
  SetColour(con, kWhite);
  EndLine(con);
  WriteText(con, "[New ");
  WriteText(con, label);
  std::string answer = ReadLine(con, 255);
  if (answer.empty()) answer = "Undefined";
  ed.edited_flag = true;
  EndLine(con);
  return answer;
}

// The answer's first character upper-cased, or "!" for an empty answer;
// sets edited_flag.
char AskNewLetter(Editor& ed, std::string_view label) {
  Console& con = ed.con;
  SetColour(con, kWhite);
  EndLine(con);
  WriteText(con, "[New ");
  WriteText(con, label);
  const std::string answer = ReadLine(con, 255);
  ed.edited_flag = true;
  if (answer.empty()) return '!';
  return static_cast<char>(UpCase(static_cast<std::uint8_t>(answer[0])));
}

}  // namespace

void ChangeProtocol(Editor& ed) {
  Console& con = ed.con;
  const int n = AskPosition(ed, "Edit which protocol? [#]: ");
  if (n == 0) return;
  ProtocolEntry& e = Position(ed, n);
  SetColour(con, kWhite);
  EndLine(con);
  ShowField(con, "[L]etter       : ", Text(e.letter));
  ShowField(con, "[D]escription  : ", Text(e.description));
  ShowField(con, "[P]rogram Name : ", Text(e.program_name));
  ShowField(con, "[C]ommand Line : ", Text(e.command_line));
  EndLine(con);

  WriteIn(con, kWhite, "[Edit Option - CR/Quit]: ");
  SetColour(con, kLightMagenta);
  const std::uint8_t option = UpCase(GetMenuKey(con));
  WriteChar(con, option);  // Enter writes a carriage return: back to column 1
  EndLine(con);

  switch (option) {
    case 'L': {
      const char letter = AskNewLetter(ed, "Letter]: ");
      Assign(e.letter, std::string_view(&letter, 1));
      break;
    }
    case 'D': Assign(e.description, AskNewText(ed, "Description]: ")); break;
    case 'P': Assign(e.program_name, AskNewText(ed, "Program Name]: ")); break;
    case 'C': {
      Assign(e.command_line, AskNewText(ed, "Command Line]: "));
      const std::string spaced = Join(" ", Text(e.command_line));
      Assign(e.command_line, spaced);
      break;
    }
    case kKeyEnter:
      SetColour(con, kLightCyan);
      WriteText(con, "\rProtocol Changed. [S]ave to make Permanent.\r");
      EndLine(con);
      break;
    default:
      WriteText(con, "\rThat's not an option, Dork!\r");
      EndLine(con);
      break;
  }
}

}  // namespace vt
