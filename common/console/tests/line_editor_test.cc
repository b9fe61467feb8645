/*
 * Drives the line editor at two levels. The LineEditor tests push key codes straight into EditLine
 * through the Edit helper and compare the stored text with the echo. The ReadLine and ReadNumber
 * tests type terminal bytes into a ConsoleCapture, so key decoding, editing and number parsing run
 * together. Successive reads on one capture share its console, which is how recall of the previous
 * line is checked.
 */
#include "line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "console_capture.h"

namespace vt {
namespace {

struct Edited {
  std::string text;
  std::string echo;
  bool done = false;
};

// Stops at the first key that sets done, so keys after Enter never reach the editor. The previous
// line is set before the first key, since Ctrl-D and Ctrl-F copy from it.
Edited Edit(std::string_view keys, std::string_view previous = "") {
  LineEditor e;
  e.previous = previous;
  std::string echo;
  for (const char k : keys) {
    if (e.done) break;
    EditLine(e, static_cast<std::uint8_t>(k), echo);
  }
  return Edited{e.text, echo, e.done};
}

TEST(LineEditor, EditingKeys) {
  struct Case {
    const char* name;
    std::string keys;
    std::string previous;
    std::string text;
    std::string echo;
  };
  // Recall works by position: after "xy", Ctrl-D takes the third character of "HELLO" and gives
  // "xyL". Once the text is as long as the previous line, it adds nothing.
  const Case cases[] = {
      {"typed", "ab c", "", "ab c", "ab c"},
      {"backspace", "abc\b", "", "ab", "abc\b \b"},
      {"ctrl-s", "abc\x13", "", "ab", "abc\b \b"},
      {"erase on empty", "\b\x13x", "", "x", "x"},
      {"esc erases all",
       "ab\x1b"
       "c",
       "", "c", "ab\b \b\b \bc"},
      {"ctrl-a erases all", "ab\x01", "", "", "ab\b \b\b \b"},
      {"ctrl-d one", "\x04\x04", "HELLO", "HE", "HE"},
      {"ctrl-d at position", "xy\x04", "HELLO", "xyL", "xyL"},
      {"ctrl-f rest", "H\x06", "HELLO", "HELLO", "HELLO"},
      {"recall past end", "HELLO!\x04\x06", "HELLO", "HELLO!", "HELLO!"},
      {"other controls ignored",
       "a\x02\x07\t\x1a"
       "b",
       "", "ab", "ab"},
      {"extended keys ignored whole", std::string("a\0Hb\0;", 6) + "c", "", "abc", "abc"},
      {"extended scan 13 is no enter", std::string("\0\r", 2) + "d", "", "d", "d"},
      {"high codes stored", "\x82\xdb\x7f", "", "\x82\xdb\x7f", "\x82\xdb\x7f"},
  };
  for (const Case& c : cases) {
    const Edited e = Edit(c.keys, c.previous);
    EXPECT_EQ(e.text, c.text) << c.name;
    EXPECT_EQ(e.echo, c.echo) << c.name;
    EXPECT_FALSE(e.done) << c.name;
  }
}

TEST(LineEditor, EnterEndsWithALineEnd) {
  const Edited e = Edit("ok\rmore");
  EXPECT_TRUE(e.done);
  EXPECT_EQ(e.text, "ok");
  EXPECT_EQ(e.echo, "ok\r\n");
}

TEST(LineEditor, StoresAtMost126) {
  // Of 130 typed characters 126 are stored, and the backspace then leaves 125. Had the four
  // surplus ones been counted, it would have removed one of those instead.
  const Edited e = Edit(std::string(130, 'x') + "\b", std::string(200, 'y'));
  EXPECT_EQ(e.text, std::string(125, 'x'));
  EXPECT_EQ(Edit(std::string(126, 'x') + "\x06", std::string(200, 'y')).text.size(), 126u);
  EXPECT_EQ(Edit("\x06", std::string(200, 'y')).text, std::string(126, 'y'));
}

TEST(ConsoleReadLine, GivesTheFirstNAndRemembersTheWholeLine) {
  test::ConsoleCapture pc(
      "ABCDEF\r\x06\r"
      "12\x04\x04\x04\r");
  // The limit of 3 cuts only the returned text. The editor keeps all of "ABCDEF", which the next
  // read recalls.
  EXPECT_EQ(ReadLine(pc.con, 3), "ABC");
  EXPECT_EQ(ReadLine(pc.con, 80), "ABCDEF");  // Ctrl-F from the whole previous line
  // After "12", three Ctrl-D copy positions 3 to 5 of "ABCDEF", giving C, D and E.
  EXPECT_EQ(ReadLine(pc.con, 80), "12CDE");
  EXPECT_EQ(pc.Output(), "ABCDEF\r\nABCDEF\r\n12CDE\r\n");
}

TEST(ConsoleReadLine, EchoesGlyphsAndErasesWithBackspaceSpaceBackspace) {
  test::ConsoleCapture pc("\xc3\xa9x\x7f\r");  // é typed as UTF-8, x, Backspace
  EXPECT_EQ(ReadLine(pc.con, 10), "\x82");
  EXPECT_EQ(pc.Output(),
            "é"
            "x\b \b\r\n");
}

TEST(ConsoleReadLine, ArrowKeysDoNothing) {
  test::ConsoleCapture pc("a\x1b[Db\x1bOA\r");
  EXPECT_EQ(ReadLine(pc.con, 10), "ab");
}

TEST(ConsoleReadNumber, Table) {
  struct Case {
    const char* typed;
    bool ok;
    int value;
  };
  // Blank lines are skipped until a word comes, and only the first word counts: "3 junk after" is
  // 3, "x 3" fails. A failure gives the value 0.
  for (const Case& c :
       {Case{"12\r", true, 12}, Case{"  -5\r", true, -5}, Case{"$1E\r", true, 30},
        Case{"$1e\r", true, 30}, Case{"+7\r", true, 7}, Case{"32767\r", true, 32767},
        Case{"-32768\r", true, -32768}, Case{"32768\r", false, 0}, Case{"-32769\r", false, 0},
        Case{"5s\r", false, 0}, Case{"1.5\r", false, 0}, Case{"-\r", false, 0},
        Case{"$\r", false, 0}, Case{"\r\r   \r42\r", true, 42}, Case{"3 junk after\r", true, 3},
        Case{"x 3\r", false, 0}, Case{"18446744073709551617\r", false, 0},
        Case{"$10000000000000001\r", false, 0}, Case{"4294967297\r", false, 0}}) {
    test::ConsoleCapture pc(c.typed);
    const NumberResult r = ReadNumber(pc.con);
    EXPECT_EQ(r.ok, c.ok) << c.typed;
    EXPECT_EQ(r.value, c.value) << c.typed;
  }
}

TEST(ConsoleReadNumber, DropsTheRestOfTheLine) {
  test::ConsoleCapture pc("1 2\r3\r");
  EXPECT_EQ(ReadNumber(pc.con).value, 1);
  EXPECT_EQ(ReadNumber(pc.con).value, 3);
}

}  // namespace
}  // namespace vt
