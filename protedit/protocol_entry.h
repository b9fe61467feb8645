// One entry of a protocol list, laid out exactly as a record of the
// protocol files: four counted strings back to back, 107 bytes, no gaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "counted_string.h"

namespace vt {

//   offset  size  field
//        0     2  letter        the letter that stands for the protocol
//        2    31  description
//       33    13  program_name  the transfer program, such as "DSZ.COM"
//       46    61  command_line  its parameters: %1 port, %2 speed, %3 file
struct ProtocolEntry {
  CountedString<1> letter;
  CountedString<30> description;
  CountedString<12> program_name;
  CountedString<60> command_line;
};

inline constexpr int kEntrySize = 107;
// The positions the list is built for; Add refuses to go past it.
inline constexpr int kTableCapacity = 120;
// The most entries a list may have: the editor's numbers are 16-bit.
inline constexpr int kMaxEntries = 32767;
// The longest list file with no more than kMaxEntries whole entries.
inline constexpr std::int64_t kMaxListBytes = std::int64_t{kMaxEntries + 1} * kEntrySize - 1;

static_assert(offsetof(ProtocolEntry, letter) == 0);
static_assert(offsetof(ProtocolEntry, description) == 2);
static_assert(offsetof(ProtocolEntry, program_name) == 33);
static_assert(offsetof(ProtocolEntry, command_line) == 46);
static_assert(sizeof(ProtocolEntry) == kEntrySize);
static_assert(alignof(ProtocolEntry) == 1);

// The entry written into a protocol file that is missing at start.
inline ProtocolEntry DefaultEntry() {
  ProtocolEntry e{};
  Assign(e.letter, "Z");
  Assign(e.description, "DSZ External Zmodem");
  Assign(e.program_name, "DSZ.COM");
  Assign(e.command_line, " port %1 speed %2 sz %3");
  return e;
}

// "PROT_" + the list letter + ".DAT".
inline std::string ProtocolFileNameFor(char list_letter) {
  return std::string("PROT_") + list_letter + ".DAT";
}

}  // namespace vt
