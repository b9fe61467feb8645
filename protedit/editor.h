// The editor's whole working state for one run, passed by reference to
// every part of the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "counted_string.h"
#include "protocol_entry.h"
#include "record_file.h"

namespace vt {

struct Editor {
  Console con;
  // Position k (1-based) is protocol_table[k - 1]. LoadProtocols makes it
  // hold kTableCapacity entries, more when a longer file is loaded (made
  // then, not at start, so the first screen does not wait for it);
  // positions above entry_count carry no meaning.
  std::vector<ProtocolEntry> protocol_table;
  int entry_count = 0;
  bool edited_flag = false;  // the list in memory changed: Add, Delete or Change
  CountedString<15> protocol_file_name{};
  RecordFile protocol_file;         // open from loading to quitting
  CountedString<80> answer_line{};  // the answers of the Add command
  // The list file's bytes as loaded or last saved: Save compares them with
  // the file's, to see another program's change made in place.
  std::string list_bytes;
};

// The entry at position k. REQUIRES: 1 <= k <= protocol_table.size().
inline ProtocolEntry& Position(Editor& ed, int k) { return ed.protocol_table[k - 1]; }

// Sets colour and writes text.
inline void WriteIn(Console& con, std::uint8_t colour, std::string_view text) {
  SetColour(con, colour);
  WriteText(con, text);
}

// Sets colour and writes a record's field (WriteData: no byte of it acts
// as a control where the charset allows).
inline void WriteDataIn(Console& con, std::uint8_t colour, std::string_view text) {
  SetColour(con, colour);
  WriteData(con, text);
}

// A bracketed menu piece "[K]word": lead (any text before the key, ending in
// "[") and the "]" in light grey, the key in light blue, the word in white,
// which stays current.
inline void WriteMenuPiece(Console& con, std::string_view lead, std::string_view key,
                           std::string_view word) {
  WriteIn(con, kLightGrey, lead);
  WriteIn(con, kLightBlue, key);
  WriteIn(con, kLightGrey, "]");
  WriteIn(con, kWhite, word);
}

}  // namespace vt
