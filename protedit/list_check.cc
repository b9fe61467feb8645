/*
 * Decodes the raw bytes of a protocol list into records and turns what is wrong with them into
 * findings. ListFindings walks the records in file order and owns the result vector; a Finder
 * refers to that vector and carries the current entry number, so its checks append what they find
 * and return nothing. The number must be raised before an entry's first check, since Add stamps it
 * on the finding. Findings about the whole list are pushed directly with entry 0, which
 * CheckListBytes takes as the sign to leave out the "entry N: " prefix.
 */
#include "list_check.h"

#include <algorithm>
#include <set>

#include "console.h"
#include "cp437.h"
#include "list_text.h"

namespace vt {

namespace {

// What the Change command stores for an empty answer.
constexpr std::string_view kEmptyAnswerText = "Undefined";
constexpr std::string_view kEmptyAnswerLetter = "!";
constexpr std::string_view kEmptyAnswerCommand = " Undefined";  // with the space Change adds

// Refers to the caller's vector, so it must not outlive it. The checks can be const because they
// change that vector and not the Finder itself.
struct Finder {
  std::vector<ListFinding>& findings;
  Charset charset;
  int entry = 0;

  void Add(std::string what) const { findings.push_back({entry, std::move(what)}); }

  std::string Quoted(std::string_view cp437) const {
    std::string quoted(1, '"');
    return quoted.append(ShownData(charset, cp437)).append(1, '"');
  }

  template <int N>
  void CheckField(const CountedString<N>& field, std::string_view name) const {
    // The length byte comes from the file as it stands, so it can claim more than the field holds:
    // 200 in a 30-character description is reported as over its capacity 30.
    if (field.length > N) {
      Add(std::string(name) + " length byte " + std::to_string(field.length) +
          " is over its capacity " + std::to_string(N));
    }
    const std::string_view text = Text(field);
    const auto control = std::find_if(text.begin(), text.end(), [](char c) {
      // Where char is signed, bytes from 128 up would be negative without this cast, pass as less
      // than 32 and be reported as control bytes.
      const auto b = static_cast<std::uint8_t>(c);
      return b < 32 || b == 127;
    });
    // Only the field's first control byte is reported, with its place counted from 1: a tab as the
    // third character gives "control byte 9 at character 3".
    if (control != text.end()) {
      Add(std::string(name) + " holds control byte " +
          std::to_string(static_cast<std::uint8_t>(*control)) + " at character " +
          std::to_string(control - text.begin() + 1));
    }
  }

  void CheckEmptyAnswer(std::string_view text, std::string_view placeholder,
                        std::string_view name) const {
    if (text == placeholder) {
      Add(std::string(name) + " is " + Quoted(text) +
          ", the text an empty answer at Change stores");
    }
  }

  void CheckPlaceholders(std::string_view command) const {
    const std::vector<std::string> unknown = UnknownPlaceholders(command);
    if (unknown.empty()) return;
    std::string list;
    for (std::size_t k = 0; k < unknown.size(); ++k) {
      // Two items read "%4 and %5", three read "%4, %5 and %6".
      if (k > 0) list += k + 1 == unknown.size() ? " and " : ", ";
      list += unknown[k] == "%" ? "% at its end" : ShownData(charset, unknown[k]);
    }
    Add("command line holds " + list + (unknown.size() == 1 ? ", which is" : ", which are") +
        " none of %1 (port), %2 (speed) and %3 (file)");
  }

  // The command tail DOS would cut off, with the longest values and, for a
  // preview, with its own values when those alone are too long.
  void CheckLength(std::string_view program, std::string_view command,
                   const CommandValues* run) const {
    const std::size_t longest = CommandTailLength(program, command, LongestValues());
    const bool longest_too_long = longest > kMaxCommandTail;
    const std::size_t length =
        longest_too_long || run == nullptr ? longest : CommandTailLength(program, command, *run);
    // A tail of exactly kMaxCommandTail passes. Beyond this line, longest_too_long being false
    // means that run was given and its values caused the excess; the wording below depends on
    // that. At most one length finding comes out per entry.
    if (length <= kMaxCommandTail) return;
    const std::string with =
        longest_too_long ? "a file name of " + std::to_string(kLongestFileName) + " characters"
                         : "this run's values";
    const std::string batch = IsBatchProgram(program)
                                  ? ", \"/C " + ShownData(charset, program) + " \" for COMMAND.COM"
                                  : "";
    Add("command line is " + std::to_string(length) + " characters with " + with + batch +
        "; DOS passes at most " + std::to_string(kMaxCommandTail));
  }
};

}  // namespace

std::vector<ListFinding> ListFindings(std::string_view bytes,
                                      const std::vector<std::string>& folder_names, Charset charset,
                                      const CommandValues* run) {
  std::vector<ListFinding> findings;
  const std::vector<ProtocolEntry> records = RecordsOf(bytes);
  // Reported but not cut: the entries past the capacity are still checked below.
  if (records.size() > static_cast<std::size_t>(kTableCapacity)) {
    findings.push_back({0, "holds " + std::to_string(records.size()) + " entries, more than " +
                               std::to_string(kTableCapacity)});
  }
  std::set<std::string> files;
  // Both sides of the later look-up go through DosUpper, so send.exe in the folder matches
  // SEND.EXE in the list.
  for (const std::string& name : folder_names) files.insert(DosUpper(name));

  std::string first_with[256];  // the letter's first entry, as text
  Finder f{findings, charset};
  for (const ProtocolEntry& e : records) {
    ++f.entry;
    f.CheckField(e.letter, "letter");
    f.CheckField(e.description, "description");
    f.CheckField(e.program_name, "program name");
    f.CheckField(e.command_line, "command line");

    const std::string_view letter = Text(e.letter);
    if (letter.empty()) {
      f.Add("the letter is empty");
    } else {
      // The slot is chosen by the upper-cased byte and never overwritten once filled: with z in
      // entry 2 and Z in entries 5 and 7, both later ones name entry 2.
      std::string& first = first_with[UpCase(static_cast<std::uint8_t>(letter[0]))];
      if (first.empty()) {
        first = std::to_string(f.entry);
      } else {
        f.Add("letter " + ShownData(charset, letter) + " is the letter of entry " + first + " too");
      }
    }
    f.CheckEmptyAnswer(letter, kEmptyAnswerLetter, "letter");
    f.CheckEmptyAnswer(Text(e.description), kEmptyAnswerText, "description");

    const std::string_view program_name = Text(e.program_name);
    f.CheckEmptyAnswer(program_name, kEmptyAnswerText, "program name");
    if (const std::string problem = DosProgramProblem(program_name); !problem.empty())
      f.Add("program name " + f.Quoted(program_name) + " " + problem);
    std::string program;
    // The stored name is in code page 437, so it is converted byte by byte before it is compared
    // with the folder's names. The messages keep using the raw bytes, which Quoted expects.
    for (const char c : program_name) program += Cp437TextChar(static_cast<std::uint8_t>(c));
    if (!files.contains(DosUpper(program)))
      f.Add("program " + f.Quoted(program_name) + " names no file in this folder");

    const std::string_view command = Text(e.command_line);
    // The empty test must come first, as an empty view has no command[0] to read.
    if (command.empty() || command[0] != ' ') f.Add("the command line does not begin with a space");
    f.CheckEmptyAnswer(command, kEmptyAnswerCommand, "command line");
    f.CheckPlaceholders(command);
    f.CheckLength(program_name, command, run);
  }
  // A size that is an exact multiple of kEntrySize, 0 included, leaves no rest and gives no
  // finding.
  if (const std::size_t rest = bytes.size() % kEntrySize; rest != 0) {
    findings.push_back({0, "ends in an incomplete record of " + std::to_string(rest) + " bytes"});
  }
  return findings;
}

std::vector<std::string> CheckListBytes(std::string_view bytes,
                                        const std::vector<std::string>& folder_names,
                                        Charset charset) {
  std::vector<std::string> lines;
  // No run values are passed, so command lengths are judged by the longest values alone.
  for (const ListFinding& f : ListFindings(bytes, folder_names, charset)) {
    lines.push_back(f.entry == 0 ? f.what : "entry " + std::to_string(f.entry) + ": " + f.what);
  }
  return lines;
}

}  // namespace vt
