/*
 * Builds the text of --preview as one string and writes nothing itself. PreviewText cuts the raw
 * bytes into whole records, puts a heading with the values in use above them, and walks the
 * records in list order, giving two lines to each. The findings come ready from the caller and are
 * tied to records by number alone: 0 is the list as a whole, 1 its first record.
 */
#include "list_preview.h"

#include "list_text.h"
#include "shown_text.h"

namespace vt {

namespace {

constexpr std::string_view kIndent = "  ";
constexpr std::string_view kCommandIndent = "     ";

// What the board offers the list for, from its file name; "" for a name
// that is none of the four.
std::string_view PurposeOf(std::string_view list_name) {
  const std::size_t slash = list_name.rfind('/');
  const std::string name =
      DosUpper(slash == std::string_view::npos ? list_name : list_name.substr(slash + 1));
  if (name == "PROT_R.DAT") return "uploads";
  if (name == "PROT_S.DAT") return "downloads";
  if (name == "PROT_U.DAT") return "batch uploads";
  if (name == "PROT_D.DAT") return "batch downloads";
  return "";
}

}  // namespace

std::string PreviewText(std::string_view list_name, std::string_view bytes,
                        const std::vector<ListFinding>& findings, const CommandValues& values,
                        Charset charset) {
  const std::vector<ProtocolEntry> records = RecordsOf(bytes);
  std::string out = ShownText(list_name);
  if (const std::string_view purpose = PurposeOf(list_name); !purpose.empty())
    out.append(" (").append(purpose).append(")");
  out += ": " + EntriesText(records.size()) + ", with port " + values.port + ", speed " +
         values.speed + ", file " + values.file + "\n";
  // Goes through all findings on each call, so they need not be sorted by entry, and those of one
  // entry keep the caller's order.
  const auto write_findings = [&](int entry, std::string_view indent) {
    for (const ListFinding& f : findings) {
      if (f.entry == entry) out.append(indent).append("! ").append(f.what).append("\n");
    }
  };
  write_findings(0, kIndent);
  int entry = 0;
  for (const ProtocolEntry& e : records) {
    const std::string_view letter = Text(e.letter);
    // An entry without a letter gets a blank in its place, which keeps its description in the same
    // column as the others.
    out.append(kIndent)
        .append(letter.empty() ? " " : ShownData(charset, letter))
        .append(kIndent)
        .append(ShownData(charset, Text(e.description)))
        .append("\n");
    const std::string_view command = Text(e.command_line);
    out.append(kCommandIndent)
        .append(ShownData(charset, Text(e.program_name)))
        .append(command.starts_with(' ') ? "" : " ")
        .append(ShownData(charset, FilledCommandLine(command, values)))
        .append("\n");
    write_findings(++entry, kCommandIndent);
  }
  return out;
}

}  // namespace vt
