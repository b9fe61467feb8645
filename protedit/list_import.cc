/*
 * Turns a TOML document into protocol records, collecting problems with their places in the text.
 * ParseListText first checks the raw text's shape, then parses it, then walks the result through
 * ReadEntries and ReadEntry. A failure in either of the first two steps ends the work with a
 * single problem, while the walk continues past a bad key or value so that one run can show
 * several. The helpers share one ParsedList, whose entries are dropped at the end if a problem was
 * recorded, so a caller never gets a partly read list.
 */
#include "list_import.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "toml_library.h"

#include "charset.h"
#include "cp437.h"
#include "list_shape.h"
#include "list_text.h"
#include "shown_text.h"

namespace vt {

namespace {

struct FieldKey {
  std::string_view key;
  int capacity;
};

// The keys of an entry in record order, with their fields' capacities.
constexpr FieldKey kFields[] = {
    {"letter", 1}, {"description", 30}, {"program", 12}, {"command", 60}};
// Must equal the number of rows in kFields: it sizes seen and bounds the search for missing keys.
constexpr int kFieldCount = 4;

// The field number is an index into kFields, so the cases must keep that order; 3, the command,
// takes the default. ReadEntry checks the capacity before it calls this.
void Store(ProtocolEntry& e, int field, std::string_view bytes) {
  switch (field) {
    case 0: Assign(e.letter, bytes); break;
    case 1: Assign(e.description, bytes); break;
    case 2: Assign(e.program_name, bytes); break;
    default: Assign(e.command_line, bytes); break;
  }
}

void Add(ParsedList& out, const toml::source_region& where, std::string what) {
  out.problems.push_back({where.begin.line, where.begin.column, std::move(what)});
}

// Pads to at least four hex digits: é gives U+00E9, while a larger value such as U+1F600 keeps its
// five.
std::string CodePointName(char32_t ch) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(ch));
  return name;
}

// The code page 437 bytes of a UTF-8 text (toml++ hands over only valid
// UTF-8). False, with the character, when one has no code page 437 form.
bool ToCp437(std::string_view utf8, std::string& bytes, char32_t& missing) {
  while (!utf8.empty()) {
    const auto [ch, length] = DecodeUtf8(utf8);
    utf8.remove_prefix(std::max<std::size_t>(length, 1));
    // A length of 0 means nothing could be decoded and counts as a character without a code page
    // 437 form. The bytes converted before a failure stay in bytes, but ReadEntry does not store
    // them.
    const int b = length == 0 ? -1 : Cp437FromTextChar(ch);
    if (b < 0) {
      missing = ch;
      return false;
    }
    bytes.push_back(static_cast<char>(b));
  }
  return true;
}

// One [[protocol]] table, entry number k.
void ReadEntry(const toml::table& t, int k, ParsedList& out) {
  ProtocolEntry e{};
  bool seen[kFieldCount] = {};
  for (auto&& [key, node] : t) {
    const std::string_view key_text = key.str();
    const auto* field_key =
        std::find_if(std::begin(kFields), std::end(kFields),
                     [key_text](const FieldKey& f) { return f.key == key_text; });
    if (field_key == std::end(kFields)) {
      Add(out, key.source(),
          "unknown key \"" + ShownText(key.str()) + "\" in entry " + std::to_string(k));
      continue;
    }
    const int field = static_cast<int>(field_key - std::begin(kFields));
    // Marked before the value is checked, so a key with a bad value is not also reported as
    // missing below.
    seen[field] = true;
    const std::string name(field_key->key);
    const auto* text = node.as_string();
    if (text == nullptr) {
      Add(out, node.source(), name + " is not a string");
      continue;
    }
    std::string bytes;
    char32_t missing = 0;
    if (!ToCp437(text->get(), bytes, missing)) {
      Add(out, node.source(),
          name + " holds " + CodePointName(missing) + ", which has no code page 437 form");
      continue;
    }
    // Measured after conversion, when each character is one byte: 30 times é is 60 bytes of UTF-8
    // but still fits a description.
    if (static_cast<int>(bytes.size()) > field_key->capacity) {
      Add(out, node.source(),
          name + " is " + std::to_string(bytes.size()) + " characters long, more than its " +
              std::to_string(field_key->capacity));
      continue;
    }
    Store(e, field, bytes);
  }
  for (int field = 0; field < kFieldCount; ++field) {
    if (!seen[field]) {
      Add(out, t.source(),
          "entry " + std::to_string(k) + " has no " + std::string(kFields[field].key));
    }
  }
  out.entries.push_back(e);
}

// The value of the key protocol: an array of tables, [[protocol]] headers
// or inline tables.
void ReadEntries(const toml::node& node, ParsedList& out) {
  const toml::array* list = node.as_array();
  // all_of is true for an empty array, so "protocol = []" is accepted and gives no entries. The
  // dereference of as_table below relies on this test.
  const bool all_tables =
      list != nullptr &&
      std::all_of(list->begin(), list->end(), [](const toml::node& n) { return n.is_table(); });
  if (!all_tables) {
    Add(out, node.source(), "protocol is not a list of [[protocol]] tables");
    return;
  }
  int k = 0;
  for (const toml::node& item : *list) {
    // The first entry over the limit is reported once, at its own place, and the rest are not
    // read.
    if (++k > kTableCapacity) {
      Add(out, item.source(), "more than " + std::to_string(kTableCapacity) + " entries");
      return;
    }
    ReadEntry(*item.as_table(), k, out);
  }
}

}  // namespace

ParsedList ParseListText(std::string_view text) {
  ParsedList out;
  TextProblem too_much;
  if (!CheckListShape(text, too_much)) {
    out.problems.push_back(std::move(too_much));
    return out;
  }
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    Add(out, e.source(), "not TOML: " + ShownText(e.description()));
    return out;
  }
  for (auto&& [key, node] : parsed.table()) {
    if (key.str() == "protocol") {
      out.names_list = true;
      ReadEntries(node, out);
    } else {
      Add(out, key.source(), "unknown key \"" + ShownText(key.str()) + "\"");
    }
  }
  // toml++ tables iterate by key, not by position, so "command" is visited before "letter" even
  // when written after it; sorting restores document order. It is stable so that problems at one
  // place, such as two keys missing from the same entry, stay in field order.
  std::stable_sort(out.problems.begin(), out.problems.end(),
                   [](const TextProblem& a, const TextProblem& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  if (!out.problems.empty()) out.entries.clear();
  return out;
}

}  // namespace vt
