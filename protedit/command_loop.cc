#include "command_loop.h"

#include <cstdint>

#include "commands.h"
#include "protocol_file.h"
#include "save_command.h"

namespace vt {

bool AskYesNo(Console& con, std::string_view question, std::uint8_t colour) {
  SetColour(con, colour);
  WriteText(con, question);
  WriteText(con, " ");
  SetColour(con, kLightCyan);
  const bool yes = UpCase(GetMenuKey(con)) == 'Y';
  WriteText(con, yes ? "Yes" : "No");
  EndLine(con);
  return yes;
}

namespace {

// Written in whatever colour the previous command left.
void WriteStatusLine(Editor& ed) {
  WriteText(ed.con, "Protcol File: ");
  WriteText(ed.con, Text(ed.protocol_file_name));
  WriteText(ed.con, " with ");
  WriteInt(ed.con, ed.entry_count);
  WriteText(ed.con, " entries.");
  EndLine(ed.con);
}

void WriteMenuLine(Console& con) {
  WriteMenuPiece(con, "Edit: [", "C", "hange  ");
  WriteMenuPiece(con, "[", "L", "ist ");
  WriteMenuPiece(con, "[", "S", "ave  ");
  WriteMenuPiece(con, "[", "Q", "uit  ");
  WriteMenuPiece(con, "[", "A", "dd  ");
  WriteMenuPiece(con, "[", "D", "elete: ");
}

// Ends the program, or gives when the operator's yes to saving did not
// save: the loop goes on, so the work is not lost.
void Quit(Editor& ed) {
  SetColour(ed.con, kCyan);
  if (ed.edited_flag && AskYesNo(ed.con, "Save Changes?") && !SaveProtocols(ed)) return;
  EndLine(ed.con);
  WriteText(ed.con, "Protocol Editor Complete...");
  EndLine(ed.con);
  CloseProtocolFile(ed);
  EndProgram(ed.con, 0);
}

}  // namespace

void RunCommandLoop(Editor& ed) {
  for (;;) {
    WriteStatusLine(ed);
    EndLine(ed.con);
    WriteMenuLine(ed.con);

    SetColour(ed.con, kLightMagenta);
    const std::uint8_t command_key = UpCase(GetMenuKey(ed.con));
    WriteChar(ed.con, command_key);
    EndLine(ed.con);

    switch (command_key) {
      case 'L': ListProtocols(ed); break;
      case 'S': (void)SaveProtocols(ed); break;  // saved or not, the loop goes on
      case 'A': AddProtocol(ed); break;
      case 'D': DeleteProtocol(ed); break;
      case 'C': ChangeProtocol(ed); break;
      case 'Q': Quit(ed); break;
      default:
        WriteText(ed.con, "\rThat's not an option!\r");
        EndLine(ed.con);
        break;
    }
  }
}

}  // namespace vt
