// The text form of protocol lists, as properties over arbitrary input:
//   - the input taken as a list file (its whole records): export, import,
//     export gives the same text, and the imported fields (length and text)
//     are the stored ones, a damaged length cut to the field's capacity;
//     a list of more than 120 entries is refused at its 121st table;
//   - the input taken as a document: import never crashes, and a document
//     it accepts exports and imports again to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "list_import.h"
#include "list_text.h"

namespace {

[[noreturn]] void Fail(const char* what, std::size_t entry) {
  std::fprintf(stderr, "fuzz_list_text: %s (entry %zu)\n", what, entry);
  std::abort();
}

template <int N>
bool SameField(const vt::CountedString<N>& got, const vt::CountedString<N>& want) {
  return vt::Text(got) == vt::Text(want) && got.length == vt::Text(want).size();
}

void ExpectSameEntries(const std::vector<vt::ProtocolEntry>& got,
                       const std::vector<vt::ProtocolEntry>& want) {
  if (got.size() != want.size()) Fail("the import has another number of entries", got.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    if (!SameField(got[k].letter, want[k].letter) ||
        !SameField(got[k].description, want[k].description) ||
        !SameField(got[k].program_name, want[k].program_name) ||
        !SameField(got[k].command_line, want[k].command_line)) {
      Fail("an imported field differs from the exported one", k + 1);
    }
  }
}

void ListRoundTrip(std::string_view bytes) {
  const std::vector<vt::ProtocolEntry> list = vt::RecordsOf(bytes);
  const std::string text = vt::ListText("PROT_S.DAT", list);
  const vt::ParsedList parsed = vt::ParseListText(text);
  if (list.size() > static_cast<std::size_t>(vt::kTableCapacity)) {
    if (parsed.problems.size() != 1 || parsed.problems[0].what != "more than 120 entries") {
      Fail("a long list is not refused for its length alone", list.size());
    }
    return;
  }
  if (!parsed.problems.empty()) Fail(parsed.problems[0].what.c_str(), 0);
  ExpectSameEntries(parsed.entries, list);
  if (vt::ListText("PROT_S.DAT", parsed.entries) != text) Fail("the second export differs", 0);
}

void DocumentRoundTrip(std::string_view text) {
  const vt::ParsedList parsed = vt::ParseListText(text);
  if (!parsed.problems.empty()) {
    if (!parsed.entries.empty()) Fail("a refused document gave entries", 0);
    return;
  }
  const vt::ParsedList again = vt::ParseListText(vt::ListText("L", parsed.entries));
  if (!again.problems.empty()) Fail(again.problems[0].what.c_str(), 0);
  ExpectSameEntries(again.entries, parsed.entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ListRoundTrip(input);
  DocumentRoundTrip(input);
  return 0;
}
