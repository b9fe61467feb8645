// Ctrl-Z and resume while protedit writes and while it reads: the stop
// never cuts an escape sequence, and on resume the current line (a prompt
// and what was typed) is shown again without being stored twice.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "protedit_session.h"

namespace vt::test {
namespace {

constexpr std::string_view kMenuEnd = "elete: ";

TEST(ProteditStopResume, HalfTypedAnswerIsShownAgainAndStoredOnce) {
  TempDir dir;
  WriteDefaultFiles(dir.path);
  PtyChild child;
  ASSERT_TRUE(StartInPty(child, RunIn(PROTEDIT_PATH, dir.path)));
  std::size_t from = 0;
  ASSERT_TRUE(DriveSteps(child, from,
                         {{"Batch Down: ", "s"},
                          {std::string(kMenuEnd), "A"},
                          {"respresent this", "q\r"},
                          {"description of the", "half an ans"},
                          {"half an ans", ""}}));

  TypeKeys(child, "\x1a");  // Ctrl-Z on the terminal
  ASSERT_TRUE(WaitForStopped(child));
  const std::size_t stopped_at = child.output.size();
  SignalChild(child, SIGCONT);
  ASSERT_TRUE(WaitForOutput(child, "half an ans", 5000, stopped_at))
      << child.output.substr(stopped_at);

  // The line once more, below the first, in the same colours, the cursor
  // after the typed text.
  const Screen screen = RenderScreen(child.output);
  const int first = FindLine(screen, ":half an ans");
  ASSERT_GE(first, 0) << ScreenText(screen);
  const int again = FindLine(screen, ":half an ans", first + 1);
  ASSERT_GT(again, first) << ScreenText(screen);
  EXPECT_EQ(LineText(screen, again), ":half an ans");
  EXPECT_EQ(ColourRow(screen, again), ColourRow(screen, first));
  EXPECT_EQ(screen.cursor_row, again);
  EXPECT_EQ(screen.cursor_col, 12);

  from = child.output.size();
  TypeKeys(child, "wer\r");
  ASSERT_TRUE(DriveSteps(child, from,
                         {{"program name", "P.EXE\r"},
                          {"command line format", "x\r"},
                          {std::string(kMenuEnd), "Q"},
                          {"Changes?", "Y"}}));
  ASSERT_TRUE(WaitForExit(child));
  EXPECT_EQ(child.exit_code, 0) << child.output;
  const std::vector<Entry> entries = ReadEntries(PathIn(dir.path, "PROT_S.DAT"));
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[1].description, "half an answer");
  EXPECT_EQ(entries[1].program_name, "P.EXE");
}

// A character of a listing row: anything else on a row line is the text of
// an escape sequence the stop cut in two ("[94m", "7m", "(B").
bool IsRowCharacter(char32_t ch) {
  return ch == U'│' || ch == U' ' || (ch >= U'0' && ch <= U'9') || (ch >= U'A' && ch <= U'Z') ||
         std::u32string_view(U"rotocl.-%").find(ch) != std::u32string_view::npos;
}

TEST(ProteditStopResume, StopsDuringALongListingLeaveNoEscapeText) {
  constexpr int kEntries = 5000;
  TempDir dir;
  WriteDefaultFiles(dir.path);
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes(NumberedEntries(kEntries)));
  PtyChild child;
  ASSERT_TRUE(StartInPty(child, RunIn(PROTEDIT_PATH, dir.path)));
  std::size_t from = 0;
  ASSERT_TRUE(DriveSteps(child, from, {{"Batch Down: ", "s"}, {std::string(kMenuEnd), "L"}}));

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> step(1, 120);
  int loops = 0;
  // Stop at a random row, resume, and again, until the listing is through.
  for (int row = step(random); row < kEntries; row += step(random)) {
    ASSERT_TRUE(WaitForOutput(child, Cat("P", std::to_string(row), ".EXE"), 5000, from));
    SignalChild(child, SIGTSTP);
    ASSERT_TRUE(WaitForStopped(child)) << "not stopped at row " << row;
    SignalChild(child, SIGCONT);
    ++loops;
  }
  ASSERT_TRUE(WaitForOutput(child, "Protcol File:", 10000, from));
  ASSERT_TRUE(
      WaitForOutput(child, std::string(kMenuEnd), 5000, child.output.rfind("Protcol File:")));
  TypeKeys(child, "Q");
  ASSERT_TRUE(WaitForExit(child));
  EXPECT_EQ(child.exit_code, 0);

  const Screen screen = RenderScreen(child.output);
  const std::regex whole_row(
      "│ ?([0-9]+) │  [A-Z]  │Protocol [0-9]+ +│P[0-9]+\\.EXE -[0-9]+ %1 +│");
  std::set<int> whole_rows;
  int stray = 0;
  for (int r = 0; r < static_cast<int>(screen.lines.size()); ++r) {
    const std::string text = LineText(screen, r);
    if (text.rfind("│", 0) != 0 || text.find("Ltr") != std::string::npos) continue;  // rows only
    bool clean = true;
    for (const Cell& cell : screen.lines[r]) clean = clean && IsRowCharacter(cell.ch);
    if (!clean) {
      ++stray;
      ADD_FAILURE() << "escape text on row line " << r << ": " << text;
    }
    std::smatch m;
    if (std::regex_match(text, m, whole_row)) whole_rows.insert(std::stoi(m[1]));
  }
  EXPECT_EQ(stray, 0);
  EXPECT_EQ(whole_rows.size(), static_cast<std::size_t>(kEntries)) << "rows missing or broken";
  EXPECT_GE(loops, 20);
  RecordProperty("stop_resume_loops", loops);
  RecordProperty("stray_escape_lines", stray);
  std::printf(
      "Ctrl-Z loop: %d stops and resumes during a %d-entry listing, %d lines with escape text\n",
      loops, kEntries, stray);
}

}  // namespace
}  // namespace vt::test
