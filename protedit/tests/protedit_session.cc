#include "protedit_session.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include <gtest/gtest.h>

namespace vt::test {

namespace {

void PutField(std::string& out, std::string_view text, int capacity, char filler) {
  out.push_back(static_cast<char>(text.size()));
  out.append(text);
  out.append(static_cast<std::size_t>(capacity) - text.size(), filler);
}

std::string GetField(std::string_view record, int offset, int capacity) {
  const int length = std::min<int>(static_cast<unsigned char>(record[offset]), capacity);
  return std::string(record.substr(offset + 1, length));
}

}  // namespace

void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{\"" << e.letter << "\", \"" << e.description << "\", \"" << e.program_name
      << "\", \"" << e.command_line << "\"}";
}

Entry DefaultEntry() { return {"Z", "DSZ External Zmodem", "DSZ.COM", " port %1 speed %2 sz %3"}; }

std::vector<Entry> NumberedEntries(int n) {
  std::vector<Entry> entries;
  for (int k = 1; k <= n; ++k) {
    const std::string number = std::to_string(k);
    entries.push_back({std::string(1, static_cast<char>('A' + k % 26)), Cat("Protocol ", number),
                       Cat("P", number, ".EXE"), Cat(" -", number, " %1")});
  }
  return entries;
}

std::string RecordBytes(const Entry& e, char filler) {
  std::string out;
  PutField(out, e.letter, 1, filler);
  PutField(out, e.description, 30, filler);
  PutField(out, e.program_name, 12, filler);
  PutField(out, e.command_line, 60, filler);
  return out;
}

std::string RecordsBytes(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) out += RecordBytes(e);
  return out;
}

std::vector<Entry> ReadEntries(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  EXPECT_EQ(bytes.size() % kRecordSize, 0u) << path << " is " << bytes.size() << " bytes";
  std::vector<Entry> entries;
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    const std::string_view record = std::string_view(bytes).substr(at, kRecordSize);
    entries.push_back({GetField(record, 0, 1), GetField(record, 2, 30), GetField(record, 33, 12),
                       GetField(record, 46, 60)});
  }
  return entries;
}

RunResult RunProtedit(const std::string& dir, const std::vector<Step>& steps,
                      PtyOptions options) {
  if (options.argv.empty()) options.argv = {PROTEDIT_PATH};
  if (options.cwd.empty()) options.cwd = dir;
  RunResult result;
  EXPECT_TRUE(StartInPty(result.child, options));
  std::size_t from = 0;
  for (const Step& step : steps) {
    if (!step.wait_for.empty() &&
        !WaitForOutput(result.child, step.wait_for, 5000, from)) {
      break;  // it ended or hangs: what it wrote is checked by the test
    }
    if (step.before_keys) step.before_keys();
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

std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ColourRow(const Screen& screen, int row) {
  std::string out;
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
  if (row < 0) return "";
  return LineText(screen, row + 1);
}

}  // namespace vt::test
