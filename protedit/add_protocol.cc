// The Add command: a new entry at the end of the list from four answers.
#include <cstdint>
#include <string>

#include "commands.h"
#include "cp437.h"

namespace vt {

namespace {

// "[", n horizontal lines, "]" and a line end in the current colour.
void DrawRuler(Console& con, std::int16_t n) {
  std::string ruler = "[";
  if (n > 0) ruler.append(static_cast<std::size_t>(n), kBoxHorizontal);
  ruler += "]";
  WriteText(con, ruler);
  EndLine(con);
}

// Asks for one value with a ruler of the field's width above the answer,
// and reads the answer into ed.answer_line.
void AskField(Editor& ed, std::string_view what, std::int16_t width) {
  Console& con = ed.con;
  EndLine(con);
  WriteIn(con, kWhite, "Enter the ");
  WriteIn(con, kYellow, what);
  WriteIn(con, kWhite, " protocol.");
  EndLine(con);
  DrawRuler(con, width);
  WriteText(con, ":");
  SetColour(con, kLightMagenta);
  Assign(ed.answer_line, ReadLine(con, 80));
}

void WriteCommandLineHelp(Console& con) {
  SetColour(con, kLightCyan);
  for (const std::string_view line : {
           "Enter the command line parameters for this protocol below",
           "using the folowing command line options:",
           "Use : %1=Port   %2=Speed   %3=File/Pathname",
           "Make sure you enter the correct command line for the protocol",
           "list you are editing!",
           "[Ex: If you are adding an Upload for Zmodem, the command line",
           "should look like this: \"port %1 speed %2 rz %3\"",
       }) {
    WriteText(con, line);
    EndLine(con);
  }
}

void WriteSummary(Console& con, const ProtocolEntry& e) {
  WriteDataIn(con, kLightRed, Text(e.description));
  WriteIn(con, kWhite, " added.");
  WriteMenuPiece(con, "  [", "S", "ave to make permanent.");
  EndLine(con);
  WriteIn(con, kWhite, "Be sure that \"");
  WriteDataIn(con, kLightRed, Text(e.program_name));
  WriteIn(con, kWhite, "\" exists in your");
  WriteIn(con, kLightGreen, " Vantorel ");
  WriteIn(con, kWhite, "directory.");
  EndLine(con);
  EndLine(con);
}

}  // namespace

void AddProtocol(Editor& ed) {
  Console& con = ed.con;
  if (ed.entry_count >= kTableCapacity) {
    // The table is built for kTableCapacity positions; a longer list loaded
    // from a file is kept, but not lengthened.
    WriteIn(con, kLightRed, "The list is full: 120 protocols at most. [D]elete one first.");
    EndLine(con);
    SetColour(con, kWhite);
    return;
  }
  SetColour(con, kLightCyan);
  EndLine(con);
  const int n = ++ed.entry_count;
  WriteText(con, "Will be added as #");
  WriteInt(con, n);
  WriteText(con, " to list.");
  EndLine(con);
  EndLine(con);

  ProtocolEntry& e = Position(ed, n);
  AskField(ed, "letter to respresent this", 1);
  EndLine(con);
  // An empty answer stores "!", as the Change command does.
  const std::string_view letter = Text(ed.answer_line);
  const char stored = letter.empty() ? '!' : static_cast<char>(UpCase(letter[0]));
  Assign(e.letter, std::string_view(&stored, 1));

  AskField(ed, "description of the", 30);
  Assign(e.description, Text(ed.answer_line));
  AskField(ed, "program name [Ex: DSZ.COM, LYNX.EXE] of this", 12);
  Assign(e.program_name, Text(ed.answer_line));

  EndLine(con);
  EndLine(con);
  WriteCommandLineHelp(con);
  EndLine(con);
  AskField(ed, "command line format for the", 60);
  Assign(e.command_line, Join(" ", Cut(Text(ed.answer_line), 60)));
  EndLine(con);

  WriteSummary(con, e);
  ed.edited_flag = true;
}

}  // namespace vt
