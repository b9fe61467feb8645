// JSON strings from arbitrary bytes, such as a mount point's name.
#pragma once

#include <string>
#include <string_view>

namespace vt {

// Appends bytes to out as a JSON string in double quotes: '"' and '\' are
// escaped, control characters (0-31, 127 and U+0080-U+009F) written as
// \n, \t, ... or \u00XX, well-formed UTF-8 kept as it is, and each byte that
// is not part of a well-formed UTF-8 sequence written as U+FFFD.
void AppendJsonString(std::string& out, std::string_view bytes);

}  // namespace vt
