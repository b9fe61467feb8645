// The List command: the table as a coloured frame of code page 437 box
// characters, one row per entry, written in one pass.
#include <cstdint>
#include <string>

#include "commands.h"

namespace vt {

namespace {

// Code page 437 frame characters.
constexpr char kHorizontal = '\xC4';
constexpr std::string_view kBar = "\xB3";
constexpr std::uint8_t kCutMarkColour = kLightRed + kBlink;  // 140

// A rule: left end, then the four cells' widths of horizontal line joined by
// the inner character, then the right end.
std::string Rule(char left, char inner, char right) {
  std::string rule(1, left);
  rule.append(3, kHorizontal).push_back(inner);
  rule.append(5, kHorizontal).push_back(inner);
  rule.append(29, kHorizontal).push_back(inner);
  rule.append(31, kHorizontal).push_back(right);
  return rule;
}

// n spaces in the current colour; nothing for n below 1.
void WriteSpaces(Console& con, std::int16_t n) {
  if (n >= 1) WriteText(con, std::string(static_cast<std::size_t>(n), ' '));
}

void DrawTableHead(Console& con) {
  SetColour(con, kLightBlue);
  WriteText(con, Rule('\xDA', '\xC2', '\xBF'));
  EndLine(con);
  WriteIn(con, kLightBlue, kBar);
  WriteIn(con, kYellow, " #");
  WriteIn(con, kLightBlue, " \xB3");
  WriteIn(con, kYellow, " Ltr");
  WriteIn(con, kLightBlue, " \xB3");
  WriteIn(con, kYellow, "        Description");
  WriteIn(con, kLightBlue, "          \xB3");
  WriteIn(con, kYellow, "         Command Line");
  WriteIn(con, kLightBlue, "          \xB3");
  EndLine(con);
  WriteText(con, Rule('\xC3', '\xC5', '\xB4'));
  EndLine(con);
  SetColour(con, kWhite);
}

void DrawTableFoot(Console& con) {
  SetColour(con, kLightBlue);
  WriteText(con, Rule('\xC0', '\xC1', '\xD9'));
  EndLine(con);
  SetColour(con, kWhite);
}

void DrawEntryRow(Console& con, int position, const ProtocolEntry& e) {
  WriteIn(con, kLightBlue, kBar);
  SetColour(con, kWhite);
  WriteInt(con, position, 2);
  WriteIn(con, kLightBlue, " \xB3  ");
  WriteIn(con, kWhite, Text(e.letter));
  WriteIn(con, kLightBlue, "  \xB3");
  WriteIn(con, kWhite, Text(e.description));
  SetColour(con, kLightBlue);
  WriteSpaces(con, static_cast<std::int16_t>(29 - Text(e.description).size()));
  WriteText(con, kBar);

  SetColour(con, kWhite);
  // The command line stored by Add and Change begins with a space, so
  // nothing is put between the two.
  const std::string command = Join(Text(e.program_name), Text(e.command_line));
  if (command.size() <= 30) {
    WriteText(con, command);
    WriteSpaces(con, static_cast<std::int16_t>(31 - command.size()));
  } else {
    WriteText(con, Cut(command, 28));
    WriteIn(con, kCutMarkColour, " > ");
    SetColour(con, kWhite);
  }
  WriteIn(con, kLightBlue, kBar);
  EndLine(con);
  SetColour(con, kWhite);
}

}  // namespace

void ListProtocols(Editor& ed) {
  Console& con = ed.con;
  EndLine(con);
  if (ed.entry_count < 1) {
    WriteIn(con, kRed, "No Protocols exist! Use [A] to add one.");
    EndLine(con);
    SetColour(con, kWhite);
    EndLine(con);
    return;
  }
  DrawTableHead(con);
  for (int i = 1; i <= ed.entry_count; ++i) DrawEntryRow(con, i, Position(ed, i));
  DrawTableFoot(con);
  EndLine(con);
}

}  // namespace vt
