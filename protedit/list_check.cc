/*
 * Checks the raw bytes of a protocol list and returns its findings as text lines, changing
 * nothing. The bytes are split into records, and a Finder carries the current entry number and a
 * reference to the caller's vector, so findings come out in file order. Findings about the whole
 * list frame the entries: the count stands first, an incomplete last record last.
 */
#include "list_check.h"

#include <algorithm>
#include <set>

#include "console.h"
#include "cp437.h"
#include "list_text.h"

namespace vt {

namespace {

// Upper-cases a to z only, as DOS file names compare.
std::string DosUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(UpCase(static_cast<std::uint8_t>(c)));
  return out;
}

struct Finder {
  std::vector<std::string>& findings;
  int entry = 0;

  void Add(const std::string& what) const {
    findings.push_back("entry " + std::to_string(entry) + ": " + what);
  }

  template <int N>
  void CheckField(const CountedString<N>& field, std::string_view name) const {
    if (field.length > N) {
      Add(std::string(name) + " length byte " + std::to_string(field.length) +
          " is over its capacity " + std::to_string(N));
    }
    const std::string_view text = Text(field);
    // Only the first control byte of a field is reported, with its position counted from 1.
    const auto control = std::find_if(text.begin(), text.end(), [](char c) {
      const auto b = static_cast<std::uint8_t>(c);
      return b < 32 || b == 127;
    });
    if (control != text.end()) {
      Add(std::string(name) + " holds control byte " +
          std::to_string(static_cast<std::uint8_t>(*control)) + " at character " +
          std::to_string(control - text.begin() + 1));
    }
  }
};

}  // namespace

std::vector<std::string> CheckListBytes(std::string_view bytes,
                                        const std::vector<std::string>& folder_names,
                                        Charset charset) {
  std::vector<std::string> findings;
  const std::vector<ProtocolEntry> records = RecordsOf(bytes);
  // Too many entries is only a finding: the loop below still checks each of them.
  if (records.size() > static_cast<std::size_t>(kTableCapacity)) {
    findings.push_back("holds " + std::to_string(records.size()) + " entries, more than " +
                       std::to_string(kTableCapacity));
  }
  std::set<std::string> files;
  for (const std::string& name : folder_names) files.insert(DosUpper(name));

  // Indexed by the upper-cased letter byte, so the 256 slots cover every value. With "z" in entry
  // 1 and "Z" in entries 3 and 5, both later ones name entry 1, as a filled slot is not
  // overwritten.
  std::string first_with[256];  // the letter's first entry, as text
  Finder f{findings};
  for (const ProtocolEntry& e : records) {
    // Counted up before the checks, so findings number entries from 1.
    ++f.entry;
    f.CheckField(e.letter, "letter");
    f.CheckField(e.description, "description");
    f.CheckField(e.program_name, "program name");
    f.CheckField(e.command_line, "command line");

    const std::string_view letter = Text(e.letter);
    if (letter.empty()) {
      f.Add("the letter is empty");
    } else {
      std::string& first = first_with[UpCase(static_cast<std::uint8_t>(letter[0]))];
      if (first.empty()) {
        first = std::to_string(f.entry);
      } else {
        f.Add("letter " + ShownData(charset, letter) + " is the letter of entry " + first + " too");
      }
    }
    const std::string_view command = Text(e.command_line);
    if (command.empty() || command[0] != ' ') f.Add("the command line does not begin with a space");

    // The field holds code page 437 bytes, so each is turned into its text character before the
    // comparison with the folder's names.
    std::string program;
    for (const char c : Text(e.program_name))
      program += Cp437TextChar(static_cast<std::uint8_t>(c));
    if (!files.contains(DosUpper(program))) {
      f.Add("program \"" + ShownData(charset, Text(e.program_name)) +
            "\" names no file in this folder");
    }
  }
  // For example, 250 bytes are two records of 107 and a rest of 36.
  if (const std::size_t rest = bytes.size() % kEntrySize; rest != 0) {
    findings.push_back("ends in an incomplete record of " + std::to_string(rest) + " bytes");
  }
  return findings;
}

}  // namespace vt
