// The four list commands of the command loop. Each works on the editor's
// table and returns to the loop, leaving its colour current.
#pragma once

#include "editor.h"

namespace vt {

// Shows the list as a framed table, or a hint when it is empty. Changes
// nothing. White is current afterwards.
void ListProtocols(Editor& ed);

// Appends an entry from four questions and sets edited_flag. Refused with a
// one-line message (nothing set) while the list holds kTableCapacity entries
// or more. White afterwards.
void AddProtocol(Editor& ed);

// Changes one field of one entry; every value stored (a placeholder for an
// empty answer too) sets edited_flag.
// Colour afterwards: white after the range message or a field question,
// light cyan after Enter, light magenta after a key that is no option.
void ChangeProtocol(Editor& ed);

// Removes one confirmed entry, closes the gap and sets edited_flag. Colour
// afterwards: white after the range message or a deletion, light magenta
// after No.
void DeleteProtocol(Editor& ed);

}  // namespace vt
