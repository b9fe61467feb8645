// Protocol list records as the tests build and read them: 107 bytes each, a
// letter, a description, a program and a command line, each a length byte
// followed by its characters.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vt::test {

inline constexpr int kRecordSize = 107;

// The texts of one entry (what a record's length bytes select).
struct Entry {
  std::string letter;
  std::string description;
  std::string program_name;
  std::string command_line;
  bool operator==(const Entry&) const = default;
};
void PrintTo(const Entry& e, std::ostream* os);

// Letter "Z", "DSZ External Zmodem", "DSZ.COM", " port %1 speed %2 sz %3".
Entry DefaultEntry();
// n distinct entries: letter 'A' + k % 26, "Protocol k", "P<k>.EXE", " -k %1".
std::vector<Entry> NumberedEntries(int n);

// A record holding the entry's texts. The bytes after each text are filled
// with filler, so a reader that looks past a length is caught.
std::string RecordBytes(const Entry& e, char filler = '#');
std::string RecordsBytes(const std::vector<Entry>& entries);
// The entries of a protocol file; a length that is no multiple of 107 fails.
std::vector<Entry> ReadEntries(const std::string& path);

}  // namespace vt::test
