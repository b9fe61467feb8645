// Limits on a list's text form, checked before the TOML parser sees it: a
// document far larger than any list, or nested far deeper than the format
// needs, is refused at once, so neither the parser's recursion nor its
// memory grows with what an outside file holds.
#pragma once

#include <cstddef>
#include <string_view>

#include "list_import.h"

namespace vt {

// 120 entries of the longest fields, every character written as an escape,
// take about 130 KB.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{1024} * 1024;
// Dotted parts of one key or table header, and arrays and inline tables
// inside one another.
inline constexpr int kMaxKeyParts = 4;
inline constexpr int kMaxNesting = 4;

// False, with the problem and its place, when text is longer than
// kMaxDocumentBytes or nests beyond the limits above. Dots, brackets and
// braces inside strings and comments do not count. Only the limits are
// checked: everything else is left to the parser.
bool CheckListShape(std::string_view text, TextProblem& problem);

}  // namespace vt
