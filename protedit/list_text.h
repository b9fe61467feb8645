// The text form of a protocol list, a TOML document:
//
//   # PROT_S.DAT: 1 entry
//
//   [[protocol]]
//   letter = "Z"
//   description = "DSZ External Zmodem"
//   program = "DSZ.COM"
//   command = " port %1 speed %2 sz %3"
//
// One [[protocol]] table per entry, in list order. Each code page 437 byte
// is written as its own Unicode character (Cp437TextChar), escaped where
// TOML requires it (byte 0 as \u0000, '"' and '\'), so every list reads
// back from its text to the same fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol_entry.h"

namespace vt {

// The whole records of a list file's content, byte for byte as stored; a
// trailing incomplete record is left out.
std::vector<ProtocolEntry> RecordsOf(std::string_view bytes);

// "1 entry", "2 entries".
std::string EntriesText(std::size_t count);

// The document for entries, headed by a comment naming list_name and the
// number of entries; with no entries, "protocol = []". Each field's text is what loading takes: a
// length above the field's capacity counts as the capacity.
std::string ListText(std::string_view list_name, const std::vector<ProtocolEntry>& entries);

}  // namespace vt
