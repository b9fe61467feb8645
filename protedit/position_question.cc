#include "position_question.h"

namespace vt {

int AskPosition(Editor& ed, std::string_view question) {
  Console& con = ed.con;
  EndLine(con);
  WriteIn(con, kWhite, question);
  // A word that is no number is handled here like a number out of range.
  const NumberResult r = ReadNumber(con);
  if (r.ok && r.value >= 1 && r.value <= ed.entry_count) return r.value;
  WriteText(con, "Invalid... must be between 1-");
  WriteInt(con, ed.entry_count);
  WriteText(con, "!");
  EndLine(con);
  return 0;
}

}  // namespace vt
