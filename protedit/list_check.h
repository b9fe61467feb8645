// Checking a protocol list file for what the board or the editor would trip
// over, without changing it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board_command.h"
#include "charset.h"

namespace vt {

struct ListFinding {
  int entry = 0;     // the entry it belongs to, from 1; 0 for the list as a whole
  std::string what;  // one line, naming the field ("command line holds %4, ...")
};

// The findings for a list file's content, in order: more than
// kTableCapacity entries; for each entry a length byte over its field's
// capacity, a control byte (0 to 31, 127) in a field's text, an empty
// letter, a letter an earlier entry has (a to z the same as A to Z, as typed
// keys are compared), a field holding the text an empty answer at Change
// stores, a program name DOS cannot start, one matching none of
// folder_names (case-insensitively, as DOS names are), a command line that
// does not begin with a space, one holding a placeholder the board does
// not fill, one DOS cuts off when filled with the longest values; last a
// trailing incomplete record. With run (a preview's values), also a command
// line that those alone make too long for DOS. Empty when the list is sound.
// Texts of the list are shown in charset (ShownData).
std::vector<ListFinding> ListFindings(std::string_view bytes,
                                      const std::vector<std::string>& folder_names, Charset charset,
                                      const CommandValues* run = nullptr);

// The findings as --check writes them (without the file's name): "entry N: "
// before those of an entry.
std::vector<std::string> CheckListBytes(std::string_view bytes,
                                        const std::vector<std::string>& folder_names,
                                        Charset charset = Charset::kUtf8);

}  // namespace vt
