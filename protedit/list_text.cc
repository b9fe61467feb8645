#include "list_text.h"

#include <cstring>
#include <sstream>

#include "toml_library.h"

#include "cp437.h"
#include "shown_text.h"

namespace vt {

namespace {

// toml++ writes each string as a basic string with the escapes TOML needs
// and the other characters as they are. Its table writer is not used: it
// sorts keys, and the keys keep the record's order here.
constexpr auto kStringFlags = toml::format_flags::allow_unicode_strings;

std::string TextForm(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 3);
  for (const char c : cp437) out += Cp437TextChar(static_cast<std::uint8_t>(c));
  return out;
}

void WriteField(std::ostream& os, std::string_view key, std::string_view cp437) {
  os << key << " = "
     << toml::toml_formatter{toml::value<std::string>{TextForm(cp437)}, kStringFlags} << '\n';
}

}  // namespace

std::vector<ProtocolEntry> RecordsOf(std::string_view bytes) {
  std::vector<ProtocolEntry> records(bytes.size() / kEntrySize);
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * kEntrySize);
  return records;
}

std::string EntriesText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

std::string ListText(std::string_view list_name, const std::vector<ProtocolEntry>& entries) {
  std::ostringstream os;
  os << "# " << ShownText(list_name) << ": " << EntriesText(entries.size()) << "\n";
  // An empty list says so outright: an import takes a document without
  // the key for a mistake.
  if (entries.empty()) os << "\nprotocol = []\n";
  for (const ProtocolEntry& e : entries) {
    os << "\n[[protocol]]\n";
    WriteField(os, "letter", Text(e.letter));
    WriteField(os, "description", Text(e.description));
    WriteField(os, "program", Text(e.program_name));
    WriteField(os, "command", Text(e.command_line));
  }
  return std::move(os).str();
}

}  // namespace vt
