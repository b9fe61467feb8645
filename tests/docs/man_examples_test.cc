// Each manual page's EXAMPLES, rendered with mandoc as a reader sees them,
// and every command shown there run by the shell in a board folder: each
// ends with status 0, or with the status the text before it names. Markup
// that eats a character of a command (roff takes plain double quotes) shows
// here as a command that fails.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "board_files.h"
#include "plain_run.h"
#include "test_files.h"

namespace vt::test {
namespace {

// The page as mandoc -Tutf8 writes it, without the overstrikes of bold and
// underline (a character, a backspace and the character shown).
std::string Rendered(const std::string& page) {
  const std::string command = "mandoc -Tutf8 -O width=250 '" + page + "'";
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  for (int c = std::fgetc(pipe.get()); c != EOF; c = std::fgetc(pipe.get())) {
    if (c != '\b') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Drop the whole UTF-8 character before the backspace.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty()) out.pop_back();
  }
  return out;
}

// One example: the text that introduces it and the command lines under it.
struct Example {
  std::string intro;
  std::vector<std::string> commands;
};

int Indent(const std::string& line) {
  int column = 0;
  for (const char c : line) {
    if (c == '\t') {
      column = (column / 8 + 1) * 8;
    } else if (c == ' ') {
      ++column;
    } else {
      break;
    }
  }
  return column;
}

// The examples of a rendered page: its EXAMPLES section, whose text lines
// sit at the body's indent and whose commands are indented further.
// has_section tells whether the page has one at all.
std::vector<Example> ExamplesOf(const std::string& text, bool& has_section) {
  std::vector<Example> examples;
  has_section = false;
  bool inside = false;
  int body = -1;  // the indent of the section's text
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line[0] != ' ' && line[0] != '\t') {
      inside = line == "EXAMPLES";
      has_section = has_section || inside;
      continue;
    }
    if (!inside || line.find_first_not_of(" \t") == std::string::npos) continue;
    const int indent = Indent(line);
    if (body < 0) body = indent;
    const std::string words = line.substr(line.find_first_not_of(" \t"));
    if (indent > body) {
      if (examples.empty()) examples.emplace_back();
      examples.back().commands.push_back(words);
    } else {
      if (examples.empty() || !examples.back().commands.empty()) examples.emplace_back();
      examples.back().intro += words + " ";
    }
  }
  return examples;
}

// The status an example's text names ("... ends with status 1"), else 0.
int ExpectedStatus(const Example& e) {
  std::smatch m;
  if (std::regex_search(e.intro, m, std::regex("status ([0-9]+)"))) return std::stoi(m[1]);
  return 0;
}

// A board folder beside a second node's: the programs under test and an
// editor that leaves the file as it is on the PATH, the transfer program
// the default entry names in both nodes.
struct Board {
  TempDir root;
  std::string board = root.path + "/board";
  std::string bin = root.path + "/bin";

  Board() {
    for (const std::string& dir : {board, bin, root.path + "/node2"}) {
      EXPECT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
    }
    EXPECT_EQ(symlink(ProteditPath().c_str(), (bin + "/protedit").c_str()), 0);
    EXPECT_EQ(symlink(SpacePath().c_str(), (bin + "/space").c_str()), 0);
    EXPECT_EQ(symlink(UserconvPath().c_str(), (bin + "/userconv").c_str()), 0);
    WriteFileBytes(bin + "/editor", "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(chmod((bin + "/editor").c_str(), 0755), 0);
    WriteFileBytes(board + "/DSZ.COM", "");
    WriteFileBytes(root.path + "/node2/DSZ.COM", "");
  }
};

std::vector<std::string> Pages() {
  std::vector<std::string> pages;
  for (const std::string& name : FileNames(VT_MAN_DIR)) {
    if (name.size() > 2 && name[name.size() - 2] == '.') pages.push_back(name);
  }
  return pages;
}

class ManExamples : public testing::TestWithParam<std::string> {};

TEST_P(ManExamples, EachCommandRunsInABoardFolder) {
  const std::string text = Rendered(std::string(VT_MAN_DIR) + "/" + GetParam());
  ASSERT_FALSE(text.empty()) << "mandoc missing: scripts/install-deps installs it";
  bool has_section = false;
  const std::vector<Example> examples = ExamplesOf(text, has_section);
  if (has_section) {
    ASSERT_FALSE(examples.empty()) << "an EXAMPLES section without a command";
  }
  const Board b;
  for (const Example& e : examples) {
    ASSERT_FALSE(e.commands.empty()) << e.intro;
    for (const std::string& command : e.commands) {
      SCOPED_TRACE(command);
      PlainRunOptions o;
      o.argv = {"/bin/bash", "-o", "pipefail", "-c", "PATH='" + b.bin + "':\"$PATH\"\n" + command};
      o.cwd = b.board;
      o.stdout_mode = StdoutMode::kCaptured;
      o.timeout_ms = 60000;
      const PlainRunResult r = RunPlain(o);
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.exit_code, ExpectedStatus(e)) << r.stdout_text << r.stderr_text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, ManExamples, testing::ValuesIn(Pages()),
                         [](const testing::TestParamInfo<std::string>& param_info) {
                           std::string name;
                           for (const char c : param_info.param) {
                             if (std::isalnum(static_cast<unsigned char>(c)) != 0) name += c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace vt::test
