/*
 * Checks the record of the current screen line, which lets the console end that line or show it
 * again. Track replays coloured pieces of text into a ScreenLine. FreshLineEnding then tells what
 * is needed to reach an empty line, and AppendScreenLineRedraw rebuilds the line with its colours
 * and cursor position. Two parameterized tables cover these, and the last tests cover the limits
 * on output room and on stored cells.
 */
#include "screen_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vt {
namespace {

using Pieces = std::vector<std::pair<std::string, int>>;  // text, colour

ScreenLine Track(const Pieces& pieces) {
  ScreenLine line;
  for (const auto& [text, colour] : pieces) TrackScreenText(line, text, colour);
  return line;
}

struct FreshCase {
  const char* name;
  Pieces pieces;
  std::string ending;
};

// GoogleTest calls this to show a parameter, so a failure prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FreshCase& c, std::ostream* os) { *os << c.name; }

class ScreenLineFresh : public testing::TestWithParam<FreshCase> {};

TEST_P(ScreenLineFresh, EndsTheLineOnlyWhenItHoldsText) {
  EXPECT_EQ(FreshLineEnding(Track(GetParam().pieces)), GetParam().ending);
}

// Text and cursor count separately. After "Saving...\r" the cursor is at the start but the line
// still holds text, so it needs "\r\n". After "abc\n" the new row is empty but the cursor is at
// column 3, so "\r" is enough.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScreenLineFresh,
    testing::Values(FreshCase{"nothing written", {}, ""},
                    FreshCase{"after a line end", {{"Menu: ", 15}, {"Q\r\n", 14}}, ""},
                    FreshCase{"blank lines", {{"\r\n\r\n\n", 7}}, ""},
                    FreshCase{"a prompt", {{"Menu: ", 15}}, "\r\n"},
                    FreshCase{"text then return", {{"\rSaving...\r", 15}}, "\r\n"},
                    FreshCase{"line feed alone", {{"abc\n", 15}}, "\r"},
                    FreshCase{"bell only", {{"\a", 15}}, ""}),
    [](const auto& param_info) {
      std::string name = param_info.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

struct RedrawCase {
  const char* name;
  Pieces pieces;
  int now_colour;
  std::string redraw;
};

void PrintTo(const RedrawCase& c, std::ostream* os) { *os << c.name; }

class ScreenLineRedraw : public testing::TestWithParam<RedrawCase> {};

TEST_P(ScreenLineRedraw, ShowsTheLineAgainInItsColours) {
  const RedrawCase& c = GetParam();
  const ColourEscapes escapes = AnsiColourEscapes();
  // The text already in the string shows that the redraw is appended and does not replace it.
  std::string out = "kept";
  AppendScreenLineRedraw(out, Track(c.pieces), &escapes, c.now_colour, 1000);
  EXPECT_EQ(out, "kept" + c.redraw);
}

// In "Saving...\rDone" the new word covers four cells, leaving "Doneng...", and five backspaces
// bring the cursor back to column 4. Backspace stops at column 0, so "ab\b\b\bc" becomes "cb" with
// the cursor on the b. Blinking ends only through a full reset, after which the colour has to be
// set again.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScreenLineRedraw,
    testing::Values(
        RedrawCase{"half an answer",
                   {{"\r\n:", 15}, {"half an ans", 13}},
                   13,
                   "\r\n\x1b[97m:\x1b[95mhalf an ans"},
        RedrawCase{"edited text shows as it stands",
                   {{"abd", 7}, {"\b \b", 7}, {"c", 7}},
                   7,
                   "\r\n\x1b[37mabc"},
        RedrawCase{"backspaces past the start", {{"ab\b\b\bc", 7}}, 7, "\r\n\x1b[37mcb\b"},
        RedrawCase{"overwritten after a return",
                   {{"Saving...\rDone", 10}},
                   10,
                   "\r\n\x1b[92mDoneng...\b\b\b\b\b"},
        RedrawCase{
            "colour changed after the text", {{"Menu: ", 15}}, 14, "\r\n\x1b[97mMenu: \x1b[93m"},
        RedrawCase{"blinking, then not",
                   {{"a", 28}, {"b", 12}},
                   12,
                   "\r\n\x1b[91m\x1b[5ma\x1b[0m\x1b[91mb"},
        RedrawCase{"blinking black", {{"a", 16}}, 7, "\r\n\x1b[30m\x1b[5ma\x1b[0m\x1b[37m"},
        RedrawCase{
            "start colour after a colour", {{"x", 10}, {"y", -1}}, -1, "\r\n\x1b[92mx\x1b[0my"},
        RedrawCase{"glyphs", {{"\xb3\xc4", 9}}, 9, "\r\n\x1b[94m\u2502\u2500"},
        RedrawCase{"empty line sets the colour only", {{"done\r\n", 15}}, 11, "\x1b[96m"},
        RedrawCase{"nothing in the start colour", {}, -1, ""}),
    [](const auto& param_info) {
      std::string name = param_info.param.name;
      for (char& ch : name) {
        // Test names may hold only letters, digits and underscores, and one case name here has a
        // comma.
        if (ch == ' ' || ch == ',') ch = '_';
      }
      return name;
    });

TEST(ScreenLineRedrawLimits, WithoutEscapesOrRoomOnlyWhatFits) {
  const ScreenLine line = Track({{"Menu: ", 15}});
  std::string plain;
  AppendScreenLineRedraw(plain, line, nullptr, 15, 1000);
  EXPECT_EQ(plain, "\r\nMenu: ");

  const ColourEscapes escapes = AnsiColourEscapes();
  std::string cut;
  // The full redraw takes 13 bytes: 2 for the line end, 5 for the colour and 6 for the text. With
  // room for 8, only the colour goes out.
  AppendScreenLineRedraw(cut, line, &escapes, 15, 8);
  EXPECT_EQ(cut, "\x1b[97m") << "a line too long for the room is left out, the colour kept";
}

// A line of many screen rows is kept up to a bound; the cursor still counts.
TEST(ScreenLineRedrawLimits, VeryLongLineStaysBounded) {
  ScreenLine line;
  TrackScreenText(line, std::string(100000, 'x'), 7);
  EXPECT_LE(line.cells.size(), 4096U);
  EXPECT_EQ(line.column, 100000U);
  EXPECT_EQ(FreshLineEnding(line), "\r\n");
  // A line end must clear both the capped cells and the column of 100000, or the next line would
  // seem to hold text.
  TrackScreenText(line, "\r\n", 7);
  EXPECT_EQ(FreshLineEnding(line), "");
}

}  // namespace
}  // namespace vt
