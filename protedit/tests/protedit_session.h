// Test support for protedit's end-to-end tests: protocol records as the
// tests build and read them, and runs of the program on a pseudo-terminal.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "pty_harness.h"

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

// A step of a run: wait until text appears in the output written since the
// previous keys were typed, then type keys. The output holds colour escapes:
// wait_for must be text written in one colour.
struct Step {
  std::string wait_for;
  std::string keys;
  std::function<void()> before_keys = {};  // run once the text appeared
};

struct RunResult {
  PtyChild child;
  Screen screen;
  std::string text;     // ScreenText(screen)
  int exit_code = -1;   // -1 when a signal ended it or it did not end
};

// Runs protedit in dir on a terminal, going through steps, and waits for it
// to end. options.argv and options.cwd are filled in when empty.
RunResult RunProtedit(const std::string& dir, const std::vector<Step>& steps,
                      PtyOptions options = {});
// Waits for the list prompt, then types keys at once.
RunResult RunProtedit(const std::string& dir, std::string_view keys, PtyOptions options = {});

// The four protocol files, each holding the default entry alone.
void WriteDefaultFiles(const std::string& dir);
// dir/name, the path of a file in dir.
std::string PathIn(const std::string& dir, const std::string& name);
// The names of the files in dir, sorted.
std::vector<std::string> FileNames(const std::string& dir);

// The colours of a line's cells, one character each: "0".."9", "a".."f"
// for PC colours 0 to 15, "-" for the terminal's default; a blinking cell
// gets "g".."v" instead (so blinking light red, 12, is "s").
std::string ColourRow(const Screen& screen, int row);
// The parts joined: Cat("a", s, "b"). Used where "literal" + std::string
// would trip GCC 12's false -Wrestrict warning in optimised builds.
template <typename... Parts>
std::string Cat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}
// Text repeated: Repeat("f", 3) == "fff".
std::string Repeat(std::string_view text, int n);

// Everything the menu and list prompts write before the key.
inline constexpr std::string_view kListPrompt =
    "Open: [R] Uploads,  [S] Downloads,  [U] Batch Up,  [D] Batch Down: ";
inline constexpr std::string_view kMenu =
    "Edit: [C]hange  [L]ist [S]ave  [Q]uit  [A]dd  [D]elete: ";

// True when line is "Runtime error NNN at XXXX:XXXX." for number.
bool IsFailureReport(const std::string& line, int number);
// The first line that is a failure report for number, or -1.
int FindFailureReport(const Screen& screen, int number);

// The text of the line after the first line containing text, "" if none.
std::string LineAfter(const Screen& screen, std::string_view text);

}  // namespace vt::test
