// The List command: the table as a coloured frame of code page 437 box
// characters, one row per entry, written in one pass.
#include <cstdint>
#include <string>
#include <string_view>

#include "commands.h"
#include "cp437.h"

namespace vt {

namespace {

// The colour of each part of the table.
constexpr std::uint8_t kFrameColour = kLightBlue;
constexpr std::uint8_t kHeadingColour = kYellow;
constexpr std::uint8_t kCellColour = kWhite;
constexpr std::uint8_t kCutMarkColour = kLightRed + kBlink;  // 140

// The inner widths of the four columns, between their bars.
constexpr int kNumberWidth = 3;  // the position and a space
constexpr int kLetterWidth = 5;  // the letter, two spaces either side
constexpr int kDescriptionWidth = 29;
constexpr int kCommandWidth = 31;  // a command line that fits leaves one space
// A longer command line is cut to this and marked with " > ".
constexpr int kCutCommandWidth = kCommandWidth - 3;

// A rule: left end, then each column's width of horizontal line joined by
// the inner character, then the right end.
std::string Rule(char left, char inner, char right) {
  std::string rule(1, left);
  for (const int width : {kNumberWidth, kLetterWidth, kDescriptionWidth}) {
    rule.append(static_cast<std::size_t>(width), kBoxHorizontal).push_back(inner);
  }
  rule.append(static_cast<std::size_t>(kCommandWidth), kBoxHorizontal).push_back(right);
  return rule;
}

// A bar with the text that comes before and after it in the frame's colour.
std::string Bar(std::string_view before = "", std::string_view after = "") {
  std::string bar(before);
  bar.push_back(kBoxVertical);
  bar.append(after);
  return bar;
}

// n spaces in the current colour; nothing for n below 1.
void WriteSpaces(Console& con, std::int64_t n) {
  if (n >= 1) {  // mutate: equivalent: at 0 WriteText gets no text and writes nothing
    WriteText(con, std::string(static_cast<std::size_t>(n), ' '));
  }
}

void DrawTableHead(Console& con) {
  SetColour(con, kFrameColour);
  WriteText(con, Rule(kBoxTopLeft, kBoxTopTee, kBoxTopRight));
  EndLine(con);
  WriteIn(con, kFrameColour, Bar());
  WriteIn(con, kHeadingColour, " #");
  WriteIn(con, kFrameColour, Bar(" "));
  WriteIn(con, kHeadingColour, " Ltr");
  WriteIn(con, kFrameColour, Bar(" "));
  WriteIn(con, kHeadingColour, "        Description");
  WriteIn(con, kFrameColour, Bar("          "));
  WriteIn(con, kHeadingColour, "         Command Line");
  WriteIn(con, kFrameColour, Bar("          "));
  EndLine(con);
  WriteText(con, Rule(kBoxLeftTee, kBoxCross, kBoxRightTee));
  EndLine(con);
  SetColour(con, kCellColour);
}

void DrawTableFoot(Console& con) {
  SetColour(con, kFrameColour);
  WriteText(con, Rule(kBoxBottomLeft, kBoxBottomTee, kBoxBottomRight));
  EndLine(con);
  SetColour(con, kWhite);
}

void DrawEntryRow(Console& con, int position, const ProtocolEntry& e) {
  WriteIn(con, kFrameColour, Bar());
  SetColour(con, kCellColour);
  WriteInt(con, position, kNumberWidth - 1);
  WriteIn(con, kFrameColour, Bar(" ", "  "));
  WriteDataIn(con, kCellColour, Text(e.letter));
  WriteIn(con, kFrameColour, Bar("  "));
  WriteDataIn(con, kCellColour, Text(e.description));
  SetColour(con, kFrameColour);
  WriteSpaces(con, kDescriptionWidth - static_cast<std::int64_t>(Text(e.description).size()));
  WriteText(con, Bar());

  SetColour(con, kCellColour);
  // The command line stored by Add and Change begins with a space, so
  // nothing is put between the two.
  const std::string command = Join(Text(e.program_name), Text(e.command_line));
  const auto command_length = static_cast<std::int64_t>(command.size());
  if (command_length < kCommandWidth) {
    WriteData(con, command);
    WriteSpaces(con, kCommandWidth - command_length);
  } else {
    WriteData(con, Cut(command, kCutCommandWidth));
    WriteIn(con, kCutMarkColour, " > ");
    SetColour(con, kCellColour);
  }
  WriteIn(con, kFrameColour, Bar());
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
