// Test support for protedit's end-to-end tests: runs of the program on a
// pseudo-terminal (protocol_records.h builds and reads the lists).
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "protocol_records.h"
#include "pty_harness.h"
#include "screen_model.h"
#include "test_files.h"

namespace vt::test {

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
  std::string text;    // ScreenText(screen)
  int exit_code = -1;  // -1 when a signal ended it or it did not end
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
