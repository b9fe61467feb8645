// The drive table as one JSON object, for scripts: space --json.
#pragma once

#include <string>

#include "drives.h"

namespace vt {

// {"drives": [{"drive": "C:", "mount": "/", "type": "ext4", "total":
// 270553174016, "used": 186364674048, "free": 84188499968}, ...]} and a line
// end: the ready drives in the table's order, byte counts as integers, used
// being total - free, null for a count whose query failed (used then too)
// and for a type that is not known.
std::string DrivesJson(const Drives& drives);

// Writes DrivesJson on standard output: status 0, or 101 with a line on
// standard error when it cannot be written.
int WriteDrivesJson(const Drives& drives);

}  // namespace vt
