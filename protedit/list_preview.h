// protedit --preview: each entry of a list as the board runs it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board_command.h"
#include "charset.h"
#include "list_check.h"

namespace vt {

// The preview of the list list_name holding bytes, one line each: a heading
// naming the list, what it is for, its number of entries and the values;
// the list's own findings; then for each entry its letter and description,
// below them the program name and the command line filled with values
// (joined by the command line's own leading space, or by one when it has
// none), and the entry's findings, each after "! ". Texts of the list are
// shown in charset (ShownData).
std::string PreviewText(std::string_view list_name, std::string_view bytes,
                        const std::vector<ListFinding>& findings, const CommandValues& values,
                        Charset charset);

}  // namespace vt
