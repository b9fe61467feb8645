/*
 * Takes the editor from its first checks to a loaded list. EnsureProtocolFiles has to come before
 * OpenList, since LoadProtocols ends the program when the file cannot be opened. The letter
 * AskListLetter gives is what OpenList builds the file name from, and the name reaches
 * LoadProtocols through the shared Editor.
 */
#include "startup.h"

#include <string>

#include "fail_sites.h"
#include "protocol_file.h"

namespace vt {

void EnsureProtocolFiles(Editor& ed) {
  // A failed creation does not stop the others. Each failure gets its line
  // on standard error; the last one is kept pending for the report.
  for (const char list_letter : {'U', 'D', 'R', 'S'}) {
    const std::string name = ProtocolFileNameFor(list_letter);
    if (ProtocolFileExists(name)) continue;
    IoStatus st = CreateDefaultProtocolFile(name);
    if (st.ok()) continue;
    // pending holds one failure, so an earlier one is written out before it is replaced. If U and
    // R fail, U's line is written when R fails, and R's is left for CheckPending.
    if (!ed.con.pending.ok()) WriteFailureLine(ed.con, ed.con.pending);
    KeepPending(ed.con, std::move(st));
  }
  CheckPending(ed.con, kSiteCreateDefault);
}

void WriteBanner(Console& con) {
  EndLine(con);
  WriteIn(con, kLightBlue, "[");
  WriteIn(con, kLightGreen, "Vantorel ");
  WriteIn(con, kLightGrey, "External Protocol Editor - ");
  WriteIn(con, kLightRed, "v1.2 By: ");
  WriteIn(con, kYellow, "Brell ");
  WriteIn(con, kWhite, "Tovask");
  WriteIn(con, kLightBlue, "]");
  EndLine(con);
  EndLine(con);
}

std::uint8_t AskListLetter(Console& con) {
  WriteMenuPiece(con, "Open: [", "R", " Uploads,  ");
  WriteMenuPiece(con, "[", "S", " Downloads,  ");
  WriteMenuPiece(con, "[", "U", " Batch Up,");
  WriteMenuPiece(con, "  [", "D", " Batch Down: ");
  SetColour(con, kLightMagenta);
  for (;;) {
    const std::uint8_t key = UpCase(GetMenuKey(con));
    if (key == kKeyEsc) {
      EndLine(con);
      WriteText(con, "Terminated...");
      EndLine(con);
      EndProgram(con, 1);
    }
    if (key == 'R' || key == 'S' || key == 'U' || key == 'D') {
      SetColour(con, kLightMagenta);
      WriteChar(con, key);
      EndLine(con);
      return key;
    }
  }
}

void OpenList(Editor& ed, std::uint8_t list_letter) {
  SetColour(ed.con, kWhite);
  // LoadProtocols reads the name from ed, so it must be set first; 'S' gives PROT_S.DAT.
  Assign(ed.protocol_file_name, ProtocolFileNameFor(static_cast<char>(list_letter)));
  LoadProtocols(ed);
  EndLine(ed.con);
  EndLine(ed.con);
  EndLine(ed.con);
}

}  // namespace vt
