// The entry-number question that Change and Delete begin with.
#pragma once

#include <string_view>

#include "editor.h"

namespace vt {

// A blank line, question in white, then a number read with ReadNumber.
// Gives the position when it lies in 1..entry_count; otherwise writes
// "Invalid... must be between 1-<entry_count>!" in white and gives 0.
int AskPosition(Editor& ed, std::string_view question);

}  // namespace vt
