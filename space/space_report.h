// The drive space table: two heading lines, then one row per ready drive
// from C: to K:, each value in kilobytes, megabytes, gigabytes or terabytes.
#pragma once

#include <cstdint>

#include "console.h"
#include "drives.h"

namespace vt {

// What one cell shows: the number before rounding and its unit letter.
struct CellFigure {
  double number = 0;
  char unit = 'K';
};

// The unit of a value in kilobytes: K below 1024K (before rounding), else M;
// a number of megabytes that rounds to 10000 or more (five digits) is shown
// in G, divided by 1024 once more, and one of gigabytes that does in T, so
// every number up to 9999T fits the cell's four columns.
CellFigure ChooseUnit(double kilobytes);

// Writes the two heading lines and the rows of the ready drives, each line
// ended with EndLine and flushed at once. Drives that are not ready are
// left out silently.
void WriteTable(Console& con, const Drives& drives);

// Writes one row (without its line end): the lead, then the size, used and
// free cells of the byte counts total and free (-1 for a failed query).
void WriteRow(Console& con, char letter, std::int64_t total_bytes, std::int64_t free_bytes);

}  // namespace vt
