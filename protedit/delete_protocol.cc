// The Delete command: one confirmed entry leaves the list, the later ones
// move up to close the gap.
#include <cstdint>

#include "commands.h"
#include "position_question.h"

namespace vt {

void DeleteProtocol(Editor& ed) {
  Console& con = ed.con;
  const int n = AskPosition(ed, "Delete which protcol? [#]: ");
  if (n == 0) return;
  EndLine(con);
  SetColour(con, kLightRed);
  WriteText(con, "Remove \"");
  WriteData(con, Text(Position(ed, n).description));
  WriteText(con, "\" from list? ");

  // Only N declines; every other key, Enter and Esc too, confirms.
  SetColour(con, kLightMagenta);
  if (UpCase(GetMenuKey(con)) == 'N') {
    WriteText(con, "No");
    EndLine(con);
    return;
  }
  WriteText(con, "Yes");
  EndLine(con);

  for (int j = n; j <= ed.entry_count - 1; ++j) {
    ProtocolEntry& to = Position(ed, j);
    const ProtocolEntry& from = Position(ed, j + 1);
    Assign(to.letter, Text(from.letter));
    Assign(to.description, Text(from.description));
    Assign(to.command_line, Text(from.command_line));
    Assign(to.program_name, Text(from.program_name));
  }
  SetColour(con, kWhite);
  EndLine(con);
  WriteText(con, "Protocol Deleted.  [S]ave to make permanent.");
  EndLine(con);
  EndLine(con);
  --ed.entry_count;
  ed.edited_flag = true;
}

}  // namespace vt
