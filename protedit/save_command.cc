#include "save_command.h"

#include <string>
#include <string_view>

#include "command_loop.h"
#include "protocol_file.h"

namespace vt {

namespace {

// Save's questions and messages bring back the colour that was current
// before them, as a Save that says nothing leaves it.
void RestoreColour(Console& con, int colour) {
  if (colour >= 0) SetColour(con, static_cast<std::uint8_t>(colour));
}

// what: "replaced" or "changed". The question and its answer fit on a line
// of 80 columns.
bool AskWriteOver(Editor& ed, std::string_view what) {
  const int colour = ed.con.colour;
  const bool yes = AskYesNo(ed.con,
                            "Another program " + std::string(what) + " " +
                                std::string(Text(ed.protocol_file_name)) +
                                " since it was loaded. Write over it?",
                            kLightRed);
  RestoreColour(ed.con, colour);
  return yes;
}

// The renamed file taken as the one to write; false, with one light-red
// line, when it cannot be: the editor keeps the file it has.
bool TakeRenamed(Editor& ed) {
  const IoStatus st = TakeRenamedList(ed);
  if (st.ok()) return true;
  const int colour = ed.con.colour;
  WriteIn(ed.con, kLightRed,
          (st.plain ? st.context : st.context + ": " + StatusMessage(st)) + "; not saved.");
  EndLine(ed.con);
  RestoreColour(ed.con, colour);
  return false;
}

}  // namespace

bool SaveProtocols(Editor& ed) {
  switch (CheckListOnDisk(ed)) {
    case ListOnDisk::kReplaced:
      if (!AskWriteOver(ed, "replaced") || !TakeRenamed(ed)) return false;
      break;
    case ListOnDisk::kChanged:
      if (!AskWriteOver(ed, "changed")) return false;
      break;
    case ListOnDisk::kAsLoaded: break;
  }
  WriteProtocols(ed);
  return true;
}

}  // namespace vt
