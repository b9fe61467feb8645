// Checking a protocol list file for what the board or the editor would trip
// over, without changing it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "charset.h"

namespace vt {

// The findings for a list file's content, one line each (without the file's
// name): more than kTableCapacity entries; for each entry a length byte over
// its field's capacity, an empty letter, a letter an earlier entry has (a to
// z the same as A to Z, as typed keys are compared), a command line that
// does not begin with a space, a control byte (0 to 31, 127) in a field's
// text, a program name matching none of folder_names (case-insensitively,
// as DOS names are); last a trailing incomplete record. Empty when the list
// is sound. Texts of the list are shown in charset (ShownData).
std::vector<std::string> CheckListBytes(std::string_view bytes,
                                        const std::vector<std::string>& folder_names,
                                        Charset charset = Charset::kUtf8);

}  // namespace vt
