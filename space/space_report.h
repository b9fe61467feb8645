// The drive space table: two heading lines, then one row per ready drive
// from C: to K:, each value in kilobytes or megabytes.
#pragma once

#include <cstdint>

#include "console.h"
#include "drives.h"

namespace vt {

// Writes the two heading lines and the rows of the ready drives, each line
// ended with EndLine and flushed at once. Drives that are not ready are
// left out silently.
void WriteTable(Console& con, const Drives& drives);

// Writes one row (without its line end): the lead, then the size, used and
// free cells of the byte counts total and free (-1 for a failed query).
void WriteRow(Console& con, char letter, std::int64_t total_bytes, std::int64_t free_bytes);

}  // namespace vt
