/*
 * Runs protedit on a pseudo-terminal and turns its output into a screen that tests can query by
 * row. A run alternates between waiting for text and typing keys, then waits for the program to
 * end, and only then renders everything written. The remaining helpers prepare list files and look
 * up rows, colours and failure reports on that screen.
 */
#include "protedit_session.h"

#include <algorithm>
#include <cstdio>
#include <regex>

#include <gtest/gtest.h>

namespace vt::test {

RunResult RunProtedit(const std::string& dir, const std::vector<Step>& steps, PtyOptions options) {
  if (options.argv.empty()) options.argv = {PROTEDIT_PATH};
  if (options.cwd.empty()) options.cwd = dir;
  RunResult result;
  EXPECT_TRUE(StartInPty(result.child, options));
  std::size_t from = 0;
  for (const Step& step : steps) {
    if (!step.wait_for.empty() && !WaitForOutput(result.child, step.wait_for, 5000, from)) {
      break;  // it ended or hangs: what it wrote is checked by the test
    }
    if (step.before_keys) step.before_keys();
    // Taken before typing, so whatever the keys cause counts for the next step, while older text
    // does not. Two steps that both wait for "elete: " therefore need two separate menus.
    from = result.child.output.size();
    TypeKeys(result.child, step.keys);
  }
  EXPECT_TRUE(WaitForExit(result.child, 5000)) << "protedit did not end; output:\n"
                                               << result.child.output;
  if (result.child.exited) result.exit_code = result.child.exit_code;
  result.screen = RenderScreen(result.child.output, options.cols);
  result.text = ScreenText(result.screen);
  return result;
}

RunResult RunProtedit(const std::string& dir, std::string_view keys, PtyOptions options) {
  return RunProtedit(dir, {{" Batch Down: ", std::string(keys)}}, std::move(options));
}

void WriteDefaultFiles(const std::string& dir) {
  for (const char* name : {"PROT_R.DAT", "PROT_S.DAT", "PROT_U.DAT", "PROT_D.DAT"}) {
    WriteFileBytes(PathIn(dir, name), RecordBytes(DefaultEntry()));
  }
}

std::string PathIn(const std::string& dir, const std::string& name) { return dir + "/" + name; }

std::string ColourRow(const Screen& screen, int row) {
  std::string out;
  // A row of -1 from a failed search gives an empty string, so the caller's comparison fails
  // instead of reading out of bounds.
  if (row < 0 || row >= static_cast<int>(screen.lines.size())) return out;
  for (const Cell& cell : screen.lines[row]) {
    if (cell.colour < 0) {
      out += '-';
    } else {
      out += (cell.blink ? "ghijklmnopqrstuv" : "0123456789abcdef")[cell.colour & 15];
    }
  }
  return out;
}

std::string Repeat(std::string_view text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.append(text);
  return out;
}

bool IsFailureReport(const std::string& line, int number) {
  char head[32];
  std::snprintf(head, sizeof head, "Runtime error %03d at ", number);
  // regex_match must cover the whole line, so text before or after the report makes it false.
  return std::regex_match(line, std::regex(std::string(head) + "[0-9A-F]{4}:[0-9A-F]{4}\\."));
}

int FindFailureReport(const Screen& screen, int number) {
  for (int row = 0; row < static_cast<int>(screen.lines.size()); ++row) {
    if (IsFailureReport(LineText(screen, row), number)) return row;
  }
  return -1;
}

std::string LineAfter(const Screen& screen, std::string_view text) {
  const int row = FindLine(screen, text);
  // Without this check a miss, -1, would return row 0 as the line after.
  if (row < 0) return "";
  return LineText(screen, row + 1);
}

}  // namespace vt::test
