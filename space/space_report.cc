#include "space_report.h"

#include <array>
#include <string>
#include <string_view>

#include "cp437.h"

namespace vt {

namespace {

// The column names; the rows' cells have the same widths.
constexpr std::array<std::string_view, 4> kHeadingCells = {"Drive ", "  Size  ", "  Used  ",
                                                           "  Free"};
constexpr auto kBar = static_cast<std::uint8_t>(kBoxVertical);

// The heading's cells joined by between: their names, or (names false) a
// line across each, which makes the rule under the heading.
std::string HeadingLine(bool names, char between) {
  std::string line;
  for (const std::string_view cell : kHeadingCells) {
    if (cell != kHeadingCells.front()) line.push_back(between);
    if (names) {
      line.append(cell);
    } else {
      line.append(cell.size(), kBoxHorizontal);
    }
  }
  return line;
}

constexpr double kKilo = 1024.0;
// The least number that rounds (halves up) to five digits.
constexpr double kFiveDigits = 9999.5;

// A space, the value rounded in 4 columns, and its unit letter.
void WriteCellValue(Console& con, double kilobytes) {
  const CellFigure figure = ChooseUnit(kilobytes);
  WriteChar(con, ' ');
  WriteReal(con, figure.number, 4, 0);
  WriteChar(con, static_cast<std::uint8_t>(figure.unit));
}

void WriteBarredCell(Console& con, double kilobytes) {
  WriteCellValue(con, kilobytes);
  WriteText(con, "  ");
  WriteChar(con, kBar);
}

}  // namespace

CellFigure ChooseUnit(double kilobytes) {
  // The unit is chosen on the unrounded kilobytes, so 1023.6K shows as
  // "1024K" and from 1024K on the megabyte form applies.
  if (kilobytes < kKilo) return {kilobytes, 'K'};
  CellFigure figure{kilobytes / kKilo, 'M'};
  for (const char larger : {'G', 'T'}) {
    if (figure.number < kFiveDigits) break;
    figure = {figure.number / kKilo, larger};
  }
  return figure;
}

void WriteRow(Console& con, char letter, std::int64_t total_bytes, std::int64_t free_bytes) {
  // Exact divisions; used is taken from the divided values. A failed query's
  // -1 byte goes through the same arithmetic and shows as "  -0K".
  const double total_k = static_cast<double>(total_bytes) / kKilo;
  const double free_k = static_cast<double>(free_bytes) / kKilo;
  const double used_k = total_k - free_k;

  WriteText(con, "  ");
  WriteChar(con, static_cast<std::uint8_t>(letter));
  WriteText(con, ":  ");
  WriteChar(con, kBar);
  WriteBarredCell(con, total_k);
  WriteBarredCell(con, used_k);
  WriteCellValue(con, free_k);
}

void WriteTable(Console& con, const Drives& drives) {
  WriteText(con, HeadingLine(true, kBoxVertical));
  EndLine(con);
  WriteText(con, HeadingLine(false, kBoxCross));
  EndLine(con);
  // Each line reaches the terminal as soon as it is known: a slow drive
  // does not hold back the rows before it, and a line the drive queries
  // write on standard error comes after them.
  FlushOutput(con);
  ForEachReadyDrive(drives, [&](const ReadyDrive& d) {
    WriteRow(con, d.letter, d.total_bytes, d.free_bytes);
    EndLine(con);
    FlushOutput(con);
  });
}

}  // namespace vt
