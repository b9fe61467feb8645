// The screens in each charset, byte for byte: the list (frames, a field
// with é and an escape sequence in it), the Add question's frame, typed
// bytes from 128 up, and the charset TERM implies.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protedit_session.h"

namespace vt::test {
namespace {

// What the terminal gets for each part of the screens in one charset.
struct Form {
  const char* name;
  const char* option;
  // Frames: horizontal, vertical, the corners, tees and crossing.
  const char *h, *v, *top_left, *top_tee, *top_right, *left_tee, *cross, *right_tee, *bottom_left,
      *bottom_tee, *bottom_right;
  // Field bytes: é (130), ESC and BEL.
  const char *e_acute, *esc, *bel;
};

void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }

// clang-format off
const Form kUtf8{"Utf8", "--charset=utf-8",
                 "─", "│", "┌", "┬", "┐", "├", "┼", "┤", "└", "┴", "┘",
                 "é", "←", "\x07"};
const Form kCp437{"Cp437", "--charset=cp437",
                  "\xC4", "\xB3", "\xDA", "\xC2", "\xBF", "\xC3", "\xC5", "\xB4", "\xC0", "\xC1", "\xD9",
                  "\x82", "?", "?"};
const Form kAscii{"Ascii", "--charset=ascii",
                  "-", "|", "+", "+", "+", "+", "+", "+", "+", "+", "+",
                  "?", "?", "?"};
// clang-format on

// An entry whose description holds é and a title-setting escape sequence,
// and whose command line a frame byte.
const Entry kOddEntry{"\x82", "Caf\x82 \x1B]0;title\x07", "P.EXE", " \xB3x"};

std::string Rule(const Form& f, const char* left, const char* inner, const char* right) {
  return Cat(left, Repeat(f.h, 3), inner, Repeat(f.h, 5), inner, Repeat(f.h, 29), inner,
             Repeat(f.h, 31), right);
}

// The description of kOddEntry as the terminal gets it.
std::string OddDescription(const Form& f) {
  return Cat("Caf", f.e_acute, " ", f.esc, "]0;title", f.bel);
}

// From the menu's echoed L to the line under the table.
std::string ListScreen(const Form& f) {
  const std::string v = f.v;
  return Cat(kMenu, "L\r\n\r\n", Rule(f, f.top_left, f.top_tee, f.top_right), "\r\n",  //
             v, " # ", v, " Ltr ", v, "        Description          ", v,
             "         Command Line          ", v, "\r\n",       //
             Rule(f, f.left_tee, f.cross, f.right_tee), "\r\n",  //
             v, " 1 ", v, "  Z  ", v, "DSZ External Zmodem          ", v,
             "DSZ.COM port %1 speed %2 sz %3 ", v, "\r\n",  //
             v, " 2 ", v, "  ", f.e_acute, "  ", v, OddDescription(f), Repeat(" ", 14), v, "P.EXE ",
             v, "x", Repeat(" ", 23), v, "\r\n",  //
             Rule(f, f.bottom_left, f.bottom_tee, f.bottom_right), "\r\n\r\n");
}

// output from the first from on, up to the first until after it (included
// when keep_until).
std::string Between(const std::string& output, std::string_view from, std::string_view until,
                    bool keep_until) {
  const std::size_t begin = output.find(from);
  if (begin == std::string::npos) return "(no " + std::string(from) + ")";
  const std::size_t end = output.find(until, begin + from.size());
  if (end == std::string::npos) return output.substr(begin);
  return output.substr(begin, end - begin + (keep_until ? until.size() : 0));
}

PtyOptions Plain(const Form& f) {
  PtyOptions options;
  options.argv = {PROTEDIT_PATH, f.option};
  options.env = {"NO_COLOR=1"};  // the text alone, byte for byte
  return options;
}

class ProteditCharsetScreen : public testing::TestWithParam<Form> {};

TEST_P(ProteditCharsetScreen, ListScreenAndDeletePromptByteForByte) {
  const Form& f = GetParam();
  TempDir dir;
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes({DefaultEntry(), kOddEntry}));
  const RunResult run = RunProtedit(dir.path,
                                    {{" Batch Down: ", "sL"},
                                     {"with 2 entries.", "D2\r"},
                                     {"from list? ", "N"},
                                     {"elete: ", "Q"}},
                                    Plain(f));
  EXPECT_EQ(run.exit_code, 0);
  const std::string& out = run.child.output;
  EXPECT_EQ(Between(out, Cat(kMenu, "L"), "Protcol File", false), ListScreen(f));
  EXPECT_EQ(Between(out, "Remove \"", "from list? ", true),
            Cat("Remove \"", OddDescription(f), "\" from list? "));
}

TEST_P(ProteditCharsetScreen, AddQuestionFrameAndTypedBytes) {
  const Form& f = GetParam();
  TempDir dir;
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), "");
  // é typed in code page 437 and in UTF-8: each charset takes one of them.
  const RunResult run = RunProtedit(dir.path, "sAz\rCaf\x82 \xC3\xA9\rP.EXE\rx\rSQn", Plain(f));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Between(run.child.output, "Enter the description", ":", true),
            Cat("Enter the description of the protocol.\r\n[", Repeat(f.h, 30), "]\r\n:"));
  const std::string stored = f.option == kUtf8.option    ? "Caf \x82"
                             : f.option == kCp437.option ? "Caf\x82 \xC3\xA9"
                                                         : "Caf ";
  EXPECT_EQ(ReadEntries(PathIn(dir.path, "PROT_S.DAT")),
            (std::vector<Entry>{{"Z", stored, "P.EXE", " x"}}));
}

// The 0 of an extended key (Delete, Up) is echoed as a blank at the command
// menu and at the change's option question, never as '?'.
TEST_P(ProteditCharsetScreen, ExtendedKeyIsEchoedAsABlank) {
  const Form& f = GetParam();
  TempDir dir;
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes({DefaultEntry()}));
  const RunResult run = RunProtedit(dir.path, "s\x1b[3~C1\r\x1bOAQ", Plain(f));
  EXPECT_EQ(run.exit_code, 0);
  const std::string& out = run.child.output;
  EXPECT_NE(out.find(Cat(kMenu, " \r\n\rThat's not an option!")), std::string::npos) << out;
  EXPECT_NE(out.find("[Edit Option - CR/Quit]:  \r\n"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Charsets, ProteditCharsetScreen, testing::Values(kUtf8, kCp437, kAscii),
                         [](const testing::TestParamInfo<Form>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A whole session in colour: list, add (typing description), change and
// delete, each showing kOddEntry's fields.
RunResult ColourSession(const std::vector<std::string>& argv, const std::string& term,
                        const std::string& description = "Caf\x82") {
  TempDir dir;
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes({DefaultEntry(), kOddEntry}));
  PtyOptions options;
  options.argv = argv;
  options.env = {"TERM=" + term};
  return RunProtedit(dir.path,
                     {{" Batch Down: ", "sL"},
                      {"with 2 entries.", Cat("Aq\r", description, "\rP.EXE\rx\r")},
                      {"with 3 entries.", "C2\r"},
                      {"Quit]: ", "\r"},
                      {"elete: ", "D2\r"},
                      {"from list? ", "N"},
                      {"elete: ", "Qn"}},
                     options);
}

bool HoldsUtf8Glyphs(const std::string& out) {
  // Every box drawing glyph's UTF-8 begins with E2; é is C3 A9.
  return out.find('\xE2') != std::string::npos || out.find("\xC3\xA9") != std::string::npos;
}

class ProteditCharsetOfTerm : public testing::TestWithParam<const char*> {};

TEST_P(ProteditCharsetOfTerm, CodePage437TerminalsGetWhatTheOptionGives) {
  const RunResult implied = ColourSession({PROTEDIT_PATH}, GetParam());
  const RunResult given = ColourSession({PROTEDIT_PATH, "--charset=cp437"}, GetParam());
  EXPECT_EQ(implied.exit_code, 0);
  EXPECT_EQ(implied.child.output, given.child.output);
  const std::string& out = implied.child.output;
  EXPECT_NE(out.find("\x1B["), std::string::npos) << "colours as on any terminal";
  for (const char* frame : {"\xB3", "\xC4", "\xC5", "\xDA", "\xBF", "\xC0", "\xD9"}) {
    EXPECT_NE(out.find(frame), std::string::npos) << "frame byte " << int(frame[0] & 0xFF);
  }
  EXPECT_FALSE(HoldsUtf8Glyphs(out));
  EXPECT_NE(out.find("Caf\x82 ?]0;title?"), std::string::npos);
  EXPECT_EQ(out.find('\x07'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terms, ProteditCharsetOfTerm,
                         testing::Values("ansi-bbs", "syncterm", "pcansi-25"));

TEST(ProteditCharsetOfTerm, OptionWinsOverTheTerminalType) {
  const RunResult run = ColourSession({PROTEDIT_PATH, "--charset=utf-8"}, "ansi-bbs");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.text.find("┌───┬"), std::string::npos) << run.text;
  EXPECT_NE(run.text.find("Caf\u00e9 ←]0;title"), std::string::npos) << run.text;
  EXPECT_EQ(run.child.output.find('\xDA'), std::string::npos);
}

TEST(ProteditCharsetOfTerm, OtherTypesStayUtf8) {
  for (const char* term : {"ansi", "xterm", "ANSI-BBS", "vt100"}) {
    const RunResult run = ColourSession({PROTEDIT_PATH}, term);
    EXPECT_TRUE(HoldsUtf8Glyphs(run.child.output)) << term;
    EXPECT_NE(run.text.find("┌───┬"), std::string::npos) << term << "\n" << run.text;
  }
}

TEST(ProteditCharsetAscii, WholeSessionIsAsciiWithBarAndPlusFrames) {
  const RunResult run =
      ColourSession({PROTEDIT_PATH, "--charset=ascii"}, "xterm-256color", "Caf\x82\xC3\xA9");
  EXPECT_EQ(run.exit_code, 0);
  const std::string& out = run.child.output;
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](char c) { return (c & 0x80) == 0; }));
  EXPECT_NE(run.text.find("+---+-----+"), std::string::npos) << run.text;
  EXPECT_NE(run.text.find("| 2 |  ?  |Caf? ?]0;title?"), std::string::npos) << run.text;
  // The typed é, in either form, is ignored.
  EXPECT_NE(run.text.find("Caf added."), std::string::npos) << run.text;
  EXPECT_EQ(out.find('\x07'), std::string::npos);
}

}  // namespace
}  // namespace vt::test
