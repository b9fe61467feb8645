// Tests of the pseudo-terminal harness itself: the screen model on
// hand-made output, and real programs (/bin/sh, cat) on a terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "pty_harness.h"
#include "screen_model.h"
#include "test_files.h"

namespace vt::test {
namespace {

// ---- Screen model ----

struct ColourCase {
  const char* name;
  // The case holds only the sequence; the test adds the X itself, so that there is a cell whose
  // attributes can be read.
  std::string output;  // the sequence, followed by the character X
  // PC colour number: 0 to 7 are the dark colours, adding 8 gives the bright ones, and -1 means
  // the terminal's default foreground.
  int colour;
  bool blink;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ScreenColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(ScreenColourTest, GivesPcColourOfCharacter) {
  const ColourCase& c = GetParam();
  const Screen screen = RenderScreen(c.output + "X");
  // This must hold before the colours are read: if part of a sequence were printed as text, column
  // 0 would hold some other character than the X.
  ASSERT_EQ(LineText(screen, 0), "X");
  EXPECT_EQ(ColourAt(screen, 0, 0), c.colour);
  EXPECT_EQ(BlinkAt(screen, 0, 0), c.blink);
}

// ANSI and PC numbering swap red and blue, which are bits 0 and 2 of the number; bright adds 8 in
// both. So 31 (ANSI 1) gives 4, and 91 gives 4 + 8 = 12. Index 14 is 8 + 6: ANSI 6, cyan, is PC 3,
// so the result is 3 + 8 = 11. Bold counts as bright whether it comes in the same sequence or an
// earlier one. Ignored colour forms leave the previous colour standing, hence the green 2 after an
// index of 200.
INSTANTIATE_TEST_SUITE_P(
    Sgr, ScreenColourTest,
    testing::Values(ColourCase{"Default", "", -1, false},
                    ColourCase{"AnsiRedIsPcRed", "\x1b[31m", 4, false},
                    ColourCase{"AnsiBlueIsPcBlue", "\x1b[34m", 1, false},
                    ColourCase{"AnsiCyanStaysCyan", "\x1b[36m", 3, false},
                    ColourCase{"BrightAnsiRedIsLightRed", "\x1b[91m", 12, false},
                    ColourCase{"BrightAnsiYellowIsYellow", "\x1b[93m", 14, false},
                    ColourCase{"BoldMakesBright", "\x1b[1;31m", 12, false},
                    ColourCase{"BoldThenColourInTwoSequences", "\x1b[1m\x1b[34m", 9, false},
                    ColourCase{"BoldOff", "\x1b[1;34m\x1b[22m", 1, false},
                    ColourCase{"Indexed", "\x1b[38;5;14m", 11, false},
                    ColourCase{"IndexedAbove15Ignored", "\x1b[32m\x1b[38;5;200m", 2, false},
                    ColourCase{"TrueColourIgnored", "\x1b[32m\x1b[38;2;1;2;3m", 2, false},
                    ColourCase{"BackgroundIgnored", "\x1b[33;44m", 6, false},
                    ColourCase{"Blink", "\x1b[37;5m", 7, true},
                    ColourCase{"BlinkOff", "\x1b[37;5m\x1b[25m", 7, false},
                    ColourCase{"DefaultForeground", "\x1b[31m\x1b[39m", -1, false},
                    ColourCase{"ResetEmpty", "\x1b[1;5;31m\x1b[m", -1, false},
                    ColourCase{"ResetAsXtermSgr0", "\x1b[31;5m\x1b(B\x1b[m", -1, false},
                    ColourCase{"OtherSequencesIgnored",
                               "\x1b[35m\x1b]0;title\a\x1b[?25l\x1b[2J\x1b=", 5, false}),
    [](const testing::TestParamInfo<ColourCase>& param_info) {
      // The name becomes part of the test's name, so gtest needs it unique within the table and
      // made of letters, digits and underscores.
      return std::string(param_info.param.name);
    });

TEST(ScreenModelTest, ColourChangesInsideOneLine) {
  const Screen screen = RenderScreen("a\x1b[31mb\x1b[0mc");
  EXPECT_EQ(ColourAt(screen, 0, 0), -1);
  // Sequences take up no cell, so b is in column 1 although five bytes come between it and the a.
  EXPECT_EQ(ColourAt(screen, 0, 1), 4);
  EXPECT_EQ(ColourAt(screen, 0, 2), -1);
  EXPECT_EQ(ColourAt(screen, 0, 3), -1);  // past the end
  // A row that does not exist also answers -1, so -1 alone does not tell the default colour from a
  // position outside the text.
  EXPECT_EQ(ColourAt(screen, 5, 0), -1);
}

struct TextCase {
  const char* name;
  std::string output;
  int cols;
  // Each line ends in a newline, but an empty last row holding only the cursor adds none:
  // "ab\r\ncd\r\n" gives two lines, not three.
  std::string text;  // ScreenText
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ScreenTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ScreenTextTest, LaysOutText) {
  const TextCase& c = GetParam();
  EXPECT_EQ(ScreenText(RenderScreen(c.output, c.cols)), c.text);
}

// Wrapping is put off until the next printable character. After "abcde" on 5 columns the cursor
// still belongs to the first row, so a line end gives no empty line and a carriage return goes
// back to the a. A backspace then goes to column 3, where X replaces the d: "abcXe". Some literals
// are split in two because a hex escape would otherwise take the following b or c as one more
// digit.
INSTANTIATE_TEST_SUITE_P(
    Controls, ScreenTextTest,
    testing::Values(TextCase{"CarriageReturnOverwrites", "abc\rX", 80, "Xbc\n"},
                    TextCase{"LineFeedKeepsColumn", "ab\ncd", 80, "ab\n  cd\n"},
                    TextCase{"LineEnd", "ab\r\ncd\r\n", 80, "ab\ncd\n"},
                    TextCase{"EmptyLinesKept", "a\r\n\r\nb", 80, "a\n\nb\n"},
                    TextCase{"BackspaceMovesLeftErasesNothing", "abc\b\bX", 80, "aXc\n"},
                    TextCase{"BackspaceStopsAtColumnOne", "\b\bab", 80, "ab\n"},
                    TextCase{"BellIgnored", "a\ab", 80, "ab\n"},
                    TextCase{"TrailingSpacesTrimmed", "ab   ", 80, "ab\n"},
                    TextCase{"Utf8", "\xc3\xa9\xe2\x94\x80\xe2\x98\xba", 80,
                             "\xc3\xa9\xe2\x94\x80\xe2\x98\xba\n"},
                    TextCase{"BrokenUtf8IsReplacement",
                             "a\xff"
                             "b",
                             80,
                             "a\xef\xbf\xbd"
                             "b\n"},
                    TextCase{"WrapsAtWidth", "abcdef", 5, "abcde\nf\n"},
                    TextCase{"FullLineThenLineEndGivesNoEmptyLine", "abcde\r\nf", 5, "abcde\nf\n"},
                    TextCase{"FullLineThenCarriageReturnStays", "abcde\rX", 5, "Xbcde\n"},
                    TextCase{"FullLineThenBackspace", "abcde\bX", 5, "abcXe\n"},
                    // Inside an escape sequence controls still act, and ESC, CAN or SUB
                    // end it, as on xterm: a sequence cut off by a signal's output.
                    TextCase{"LineEndInsideACutSequence", "ab\x1b[9\r\n\x1b(B\x1b[mc", 80,
                             "ab\nc\n"},
                    TextCase{"LineEndAfterACutEscape", "ab\x1b\r\n\x1b(B\x1b[mc", 80, "ab\nc\n"},
                    TextCase{"CancelledSequence",
                             "a\x1b[9\x18"
                             "b\x1b[3\x1a"
                             "c",
                             80, "abc\n"}),
    [](const testing::TestParamInfo<TextCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(ScreenModelTest, FindsLinesAndCursor) {
  const Screen screen = RenderScreen("one\r\ntwo\r\nthree two\r\nab");
  EXPECT_EQ(FindLine(screen, "two"), 1);
  // The third argument is the first row searched, itself included. Row 2 is "three two", so a
  // match anywhere in the line counts.
  EXPECT_EQ(FindLine(screen, "two", 2), 2);
  EXPECT_EQ(FindLine(screen, "four"), -1);
  EXPECT_EQ(screen.cursor_row, 3);
  EXPECT_EQ(screen.cursor_col, 2);
}

// ---- Programs on a terminal ----

PtyOptions Shell(const std::string& script) {
  PtyOptions o;
  // The script is a single argument to -c, so quoting and variables in it are handled by sh alone.
  o.argv = {"/bin/sh", "-c", script};
  return o;
}

TEST(PtyHarnessTest, TypesKeysAndCollectsOutput) {
  PtyChild child;
  PtyOptions o;
  o.argv = {"/bin/cat"};
  ASSERT_TRUE(StartInPty(child, o));
  // Enter sends a carriage return; the terminal turns it into the newline that completes the line
  // for cat.
  TypeKeys(child, "hello\r");
  // The terminal echoes the line, then cat writes it back.
  EXPECT_TRUE(WaitForOutput(child, "hello\r\nhello\r\n"));
  // Searching from this offset keeps the earlier "hello" from satisfying the later waits.
  const std::size_t mark = child.output.size();
  TypeKeys(child, "again\r");
  EXPECT_TRUE(WaitForOutput(child, "again", 5000, mark));
  // A wait that is meant to fail lasts its whole timeout, so this one is short.
  EXPECT_FALSE(WaitForOutput(child, "hello", 50, mark));
  // This means end of input only at the start of a line; the carriage return typed before it has
  // already completed the last one.
  TypeKeys(child, "\x04");  // end of input
  ASSERT_TRUE(WaitForExit(child));
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(child.term_signal, 0);
}

TEST(PtyHarnessTest, ReportsExitStatusAndStandardError) {
  PtyChild child;
  ASSERT_TRUE(StartInPty(child, Shell("printf out; echo oops >&2; exit 7")));
  ASSERT_TRUE(WaitForExit(child));
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exit_code, 7);
  EXPECT_EQ(child.output, "out");
  EXPECT_EQ(child.stderr_text, "oops\n");
}

TEST(PtyHarnessTest, CollectsAllOfALargeOutput) {
  PtyChild child;
  // This is far more than a terminal buffers, so the writer blocks until someone reads. No other
  // call reads here, so WaitForExit has to collect output while it waits.
  ASSERT_TRUE(StartInPty(child, Shell("head -c 300000 /dev/zero | tr '\\000' a")));
  ASSERT_TRUE(WaitForExit(child));
  EXPECT_EQ(child.output.size(), 300000u);
}

TEST(PtyHarnessTest, ReportsTheEndingSignal) {
  PtyChild child;
  // The shell signals itself; the sleep keeps it from ending normally first.
  ASSERT_TRUE(StartInPty(child, Shell("kill -TERM $$; sleep 5")));
  ASSERT_TRUE(WaitForExit(child));
  EXPECT_EQ(child.term_signal, SIGTERM);
  // A child ended by a signal has no exit status, which is shown as -1.
  EXPECT_EQ(child.exit_code, -1);
}

TEST(PtyHarnessTest, CtrlCReachesTheProgramAsForegroundGroup) {
  PtyChild child;
  PtyOptions o;
  o.argv = {"/bin/cat"};
  ASSERT_TRUE(StartInPty(child, o));
  // The terminal turns this byte into SIGINT for its foreground process group, so the test fails
  // if the child is not in that group.
  TypeKeys(child, "\x03");
  ASSERT_TRUE(WaitForExit(child));
  EXPECT_EQ(child.term_signal, SIGINT);
}

TEST(PtyHarnessTest, CtrlZStopsAndSigcontResumes) {
  PtyChild child;
  PtyOptions o;
  o.argv = {"/bin/cat"};
  ASSERT_TRUE(StartInPty(child, o));
  TypeKeys(child, "\x1a");
  // The stop must be seen before SIGCONT is sent, because SIGCONT discards a stop signal that is
  // still pending.
  ASSERT_TRUE(WaitForStopped(child));
  SignalChild(child, SIGCONT);
  TypeKeys(child, "back\r");
  EXPECT_TRUE(WaitForOutput(child, "back\r\nback\r\n"));
  TypeKeys(child, "\x04");
  ASSERT_TRUE(WaitForExit(child));
  EXPECT_EQ(child.exit_code, 0);
}

TEST(PtyHarnessTest, HangUpEndsInputOrSignals) {
  PtyOptions o;
  o.argv = {"/bin/cat"};
  PtyChild child;
  ASSERT_TRUE(StartInPty(child, o));
  HangUp(child);
  ASSERT_TRUE(WaitForExit(child));
  // cat met the end of its input (or EIO, when it was blocked reading).
  EXPECT_TRUE(child.exit_code == 0 || child.exit_code == 1) << child.exit_code;
  EXPECT_EQ(child.term_signal, 0);

  // The same PtyChild is started again, which is done only after its first program has ended.
  ASSERT_TRUE(StartInPty(child, o));
  HangUp(child, /*send_sighup=*/true);
  ASSERT_TRUE(WaitForExit(child));
  EXPECT_EQ(child.term_signal, SIGHUP);
}

TEST(PtyHarnessTest, KillsAChildThatOutlivesTheTimeout) {
  PtyChild child;
  // With exec the sleep takes the shell's place, so the kill reaches it directly and leaves no
  // orphan behind.
  ASSERT_TRUE(StartInPty(child, Shell("exec sleep 30")));
  EXPECT_FALSE(WaitForExit(child, 100));
  // A false result still means that the child is gone: it was killed and its status collected.
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.term_signal, SIGKILL);
}

TEST(PtyHarnessTest, TerminalModesReadableAfterExit) {
  PtyChild child;
  ASSERT_TRUE(StartInPty(child, Shell("stty -echo -icanon")));
  ASSERT_TRUE(WaitForExit(child));
  ASSERT_EQ(child.exit_code, 0) << child.stderr_text;
  termios modes{};
  // The program that set the modes has ended, yet they can still be read; tests of terminal
  // restoration depend on this.
  ASSERT_TRUE(ReadTerminalModes(child, modes));
  EXPECT_EQ(modes.c_lflag & (ECHO | ICANON), 0u);
}

TEST(PtyHarnessTest, EnvironmentDirectoryAndSize) {
  TempDir dir;
  PtyChild child;
  // The brackets make empty values visible. HOME comes out empty, so the tester's environment is
  // not passed on.
  PtyOptions o = Shell("echo \"[$TERM][$FOO][$HOME][$(pwd)][$(stty size)]\"");
  o.env = {"FOO=bar"};
  o.cwd = dir.path;
  o.rows = 30;
  o.cols = 100;
  ASSERT_TRUE(StartInPty(child, o));
  ASSERT_TRUE(WaitForExit(child));
  char real[4096];
  // The shell may print the directory with symbolic links resolved, so the expected path is
  // resolved too.
  ASSERT_NE(realpath(dir.path.c_str(), real), nullptr);
  EXPECT_EQ(child.output, "[xterm-256color][bar][][" + std::string(real) + "][30 100]\r\n");

  // The new list replaces the old one, so FOO is empty again, and a given TERM wins over the
  // default xterm-256color.
  o.env = {"TERM=dumb"};
  ASSERT_TRUE(StartInPty(child, o));
  ASSERT_TRUE(WaitForExit(child));
  EXPECT_EQ(child.output.substr(0, 8), "[dumb][]");
}

TEST(PtyHarnessTest, RedirectsStandardStreams) {
  struct Case {
    const char* script;
    void (*set)(PtyOptions&);
    // The scripts report on standard error, since standard output is itself redirected or closed
    // in some cases.
    const char* expect_stderr;
  };
  const Case cases[] = {
      {"test -t 1 || echo notty >&2; echo piped", [](PtyOptions& o) { o.stdout_to_pipe = true; },
       "notty\n"},
      {"cat; echo eof >&2", [](PtyOptions& o) { o.stdin_devnull = true; }, "eof\n"},
      {"read x 2>/dev/null || echo closed >&2", [](PtyOptions& o) { o.stdin_closed = true; },
       "closed\n"},
      {"echo x 2>/dev/null || echo closed >&2", [](PtyOptions& o) { o.stdout_closed = true; },
       "closed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    PtyChild child;
    PtyOptions o = Shell(c.script);
    c.set(o);
    ASSERT_TRUE(StartInPty(child, o));
    ASSERT_TRUE(WaitForExit(child));
    EXPECT_EQ(child.stderr_text, c.expect_stderr);
  }
  PtyChild child;
  PtyOptions o = Shell("echo piped");
  o.stdout_to_pipe = true;
  ASSERT_TRUE(StartInPty(child, o));
  ASSERT_TRUE(WaitForExit(child));
  EXPECT_EQ(child.output, "piped\n");  // no terminal: no CR added
}

TEST(PtyHarnessTest, RunsAsUnprivilegedUserFromACopy) {
  TempDir dir;
  // The directory is open to all users, so the copy can be reached after the change of user.
  const std::string id = CopyProgramInto("/usr/bin/id", dir.path);
  PtyChild child;
  PtyOptions o;
  o.argv = {id, "-u"};
  o.uid = 65534;
  ASSERT_TRUE(StartInPty(child, o));
  ASSERT_TRUE(WaitForExit(child));
  EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
  // As root the child drops to 65534; otherwise it runs as the tester.
  const uid_t expect = geteuid() == 0 ? 65534 : getuid();
  EXPECT_EQ(child.output, std::to_string(expect) + "\r\n");
}

TEST(PtyHarnessTest, FileSizeLimitGivesErrorNotSignal) {
  TempDir dir;
  PtyChild child;
  PtyOptions o = Shell("head -c 100 /dev/zero > big; echo $?");
  o.cwd = dir.path;
  o.file_size_limit = 10;
  ASSERT_TRUE(StartInPty(child, o));
  ASSERT_TRUE(WaitForExit(child));
  // This is the shell's ending; how head fared shows in the status it echoes.
  EXPECT_EQ(child.term_signal, 0);
  EXPECT_NE(child.output, "0\r\n");
  // The write is cut at the limit, so the first 10 of the 100 bytes are in the file.
  EXPECT_EQ(ReadFileBytes(dir.path + "/big").size(), 10u);
}

TEST(PtyHarnessTest, MissingProgramDoesNotStart) {
  PtyChild child;
  PtyOptions o;
  o.argv = {"/nonexistent/program"};
  // A failed exec is reported by the start itself, not as a child that ends with an error status.
  EXPECT_FALSE(StartInPty(child, o));
}

TEST(TestFilesTest, TempDirIsOpenToAllAndRemovedWithItsContents) {
  // Declared outside the block so that the path can still be checked once dir is destroyed.
  std::string path;
  {
    TempDir dir;
    path = dir.path;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777u);
    // A subdirectory with a file in it makes the removal work through more than one level.
    ASSERT_EQ(mkdir((path + "/sub").c_str(), 0700), 0);
    // The explicit length keeps the zero byte and the b; without it the string would end after the
    // a.
    WriteFileBytes(path + "/sub/f", std::string("a\0b", 3));
    EXPECT_EQ(ReadFileBytes(path + "/sub/f"), std::string("a\0b", 3));
    EXPECT_TRUE(FileExists(path + "/sub/f"));
  }
  EXPECT_FALSE(FileExists(path));
}

}  // namespace
}  // namespace vt::test
