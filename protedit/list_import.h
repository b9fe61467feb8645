// Reading the text form of a protocol list (list_text.h) back into entries.
// The document is parsed by toml++; this checks its shape and turns each
// text into code page 437 bytes. Nothing is ever cut: a text too long for
// its field is an error, as is everything else the list cannot hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol_entry.h"

namespace vt {

// What is wrong, and where: line and column counted from 1, 0 when the
// document gives no place.
struct TextProblem {
  std::uint32_t line = 0;
  std::uint32_t column = 0;  // mutate: equivalent: every problem is made with its column
  std::string what;
};

struct [[nodiscard]] ParsedList {
  std::vector<ProtocolEntry> entries;  // each text within its capacity, the bytes after it 0
  std::vector<TextProblem> problems;   // in document order; empty when entries is the list
  bool names_list = false;             // the document has the key protocol ("protocol = []" too)
};

// Parses a document: too large or too deep for the parser to be given it
// (list_shape.h), not TOML, an unknown key, a missing key, a value that
// is not a string, a character with no code page 437 form, a text longer
// than its field (1, 30, 12, 60), more than kTableCapacity entries. A
// document without the key protocol (empty, or comments alone) is no
// problem here: it gives no entries and names_list false.
ParsedList ParseListText(std::string_view text);

}  // namespace vt
