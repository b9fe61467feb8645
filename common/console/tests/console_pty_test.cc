// The console on a real (pseudo-)terminal, through the test driver program.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "console.h"
#include "console_capture.h"
#include "pty_harness.h"
#include "screen_model.h"
#include "terminal.h"

namespace vt {
namespace {

using test::PtyChild;
using test::PtyOptions;

void ExpectModesRestored(const PtyChild& child) {
  EXPECT_EQ(test::ModesChangedFromFresh(child), "");
}

void ExpectRawModes(const PtyChild& child) {
  termios now{};
  ASSERT_TRUE(test::ReadTerminalModes(child, now));
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_NE(now.c_lflag & ISIG, 0u);
  EXPECT_EQ(now.c_iflag & IXON, 0u);
  EXPECT_EQ(now.c_oflag & OPOST, 0u);
  EXPECT_EQ(now.c_cc[VMIN], 1);
}

// Waits (a bounded while) until the terminal is in raw mode again.
bool WaitForRawModes(const PtyChild& child) {
  for (int i = 0; i < 2500; ++i) {
    termios now{};
    if (test::ReadTerminalModes(child, now) && (now.c_lflag & ECHO) == 0) return true;
    poll(nullptr, 0, 2);
  }
  return false;
}

class ConsolePty : public testing::Test {
 protected:
  // Starts the driver and waits for its "ready".
  void Start(std::vector<std::string> args, std::vector<std::string> env = {},
             bool stdout_to_pipe = false) {
    PtyOptions options;
    options.argv = {VT_CONSOLE_DRIVER};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = std::move(env);
    options.stdout_to_pipe = stdout_to_pipe;
    ASSERT_TRUE(test::StartInPty(child_, options));
    if (args[0] == "fail") return;
    ASSERT_TRUE(test::WaitForOutput(child_, args[0] == "wait" ? "waiting" : "ready"))
        << child_.output;
  }

  // Types keys and waits for text to appear after what was there before.
  void TypeAndWait(std::string_view keys, std::string_view text) {
    const std::size_t from = child_.output.size();
    test::TypeKeys(child_, keys);
    EXPECT_TRUE(test::WaitForOutput(child_, text, 5000, from))
        << "waiting for " << text << " in " << child_.output;
  }

  void ExpectExit(int code) {
    ASSERT_TRUE(test::WaitForExit(child_));
    EXPECT_EQ(child_.exit_code, code) << child_.output << child_.stderr_text;
  }

  PtyChild child_;
};

TEST_F(ConsolePty, RawModeGivesKeysOneAtATimeWithoutEcho) {
  Start({"keys"});
  ExpectRawModes(child_);
  const std::size_t from = child_.output.size();
  TypeAndWait("a", "[97]");             // no Enter needed
  TypeAndWait("\x13\x11", "[19][17]");  // Ctrl-S and Ctrl-Q reach the program
  TypeAndWait("\r", "[13]");
  EXPECT_EQ(child_.output.substr(from), "[97][19][17][13]");  // nothing echoed
  TypeAndWait("q", "[113]");
  ExpectExit(0);
  ExpectModesRestored(child_);
}

TEST_F(ConsolePty, LoneEscIsEscAndAnArrowIsOneExtendedKey) {
  Start({"keys"});
  TypeAndWait("\x1b", "[27]");
  TypeAndWait("\x1b[A", "[0][72]");
  TypeAndWait("\x1bOB", "[0][80]");
  TypeAndWait("\xc3\xa9", "[130]");  // é in UTF-8 is code 130
  TypeAndWait("q", "[113]");
  ExpectExit(0);
}

TEST_F(ConsolePty, CtrlCInABlockedKeyReadEndsAtOnce) {
  Start({"keys"});
  test::TypeKeys(child_, "\x03");
  ExpectExit(255);
  // "^C" and a line end, then the attributes reset (a colour was set).
  EXPECT_NE(child_.output.find("ready\r\n^C\r\n\x1b(B\x1b[m"), std::string::npos) << child_.output;
  ExpectModesRestored(child_);
}

TEST_F(ConsolePty, CtrlCInAWaitEndsAtOnce) {
  Start({"wait", "20000"});
  test::TypeKeys(child_, "\x03");
  ASSERT_TRUE(test::WaitForExit(child_, 3000));
  EXPECT_EQ(child_.exit_code, 255);
  EXPECT_EQ(test::ScreenText(test::RenderScreen(child_.output)), "waiting\n^C\n");
  // No colour was ever set: not even the attribute reset is written.
  EXPECT_EQ(child_.output.find('\x1b'), std::string::npos) << child_.output;
  ExpectModesRestored(child_);
}

TEST_F(ConsolePty, WaitEndsByItself) {
  Start({"wait", "30"});
  ExpectExit(0);
  EXPECT_EQ(test::ScreenText(test::RenderScreen(child_.output)), "waiting\ndone\n");
}

TEST_F(ConsolePty, SigtermRestoresTheTerminalSighupAndHangUpEndIt) {
  Start({"keys"});
  test::SignalChild(child_, SIGTERM);
  ExpectExit(128 + SIGTERM);
  EXPECT_EQ(child_.output.find("^C"), std::string::npos);
  ExpectModesRestored(child_);

  Start({"keys"});
  test::HangUp(child_, true);
  ExpectExit(128 + SIGHUP);

  // A hang-up without the signal is the end of keyboard input.
  Start({"keys"});
  test::HangUp(child_);
  ExpectExit(255);
}

// A crash inside the program (not a signal sent from outside): the
// terminal is given back, then the signal's own default action ends it.
TEST_F(ConsolePty, CrashRestoresTheTerminalThenEndsByItsSignal) {
  struct Case {
    const char* how;
    int sig;
  };
  for (const Case& c :
       {Case{"fault", SIGSEGV}, Case{"overflow", SIGSEGV}, Case{"abort", SIGABRT}}) {
    SCOPED_TRACE(c.how);
    Start({"crash", c.how});
    ASSERT_TRUE(test::WaitForExit(child_));
    EXPECT_EQ(child_.term_signal, c.sig) << "exit code " << child_.exit_code;
    ExpectModesRestored(child_);
    EXPECT_NE(child_.output.find("half\r\n\x1b(B\x1b[m"), std::string::npos) << child_.output;
  }
}

TEST_F(ConsolePty, ASignalIgnoredAtStartStaysIgnored) {
  Start({"nohup"});
  test::SignalChild(child_, SIGHUP);
  TypeAndWait("x", "[120]");
  TypeAndWait("q", "[113]");
  ExpectExit(0);
}

TEST_F(ConsolePty, CtrlZStopsWithTheTerminalRestoredAndResumesRaw) {
  Start({"keys"});
  const std::size_t before_stop = child_.output.size();
  test::TypeKeys(child_, "\x1a");
  ASSERT_TRUE(test::WaitForStopped(child_));
  ExpectModesRestored(child_);
  ASSERT_TRUE(test::WaitForOutput(child_, "\x1b(B\x1b[m", 2000, before_stop));  // attributes reset

  const std::size_t before_resume = child_.output.size();
  test::SignalChild(child_, SIGCONT);
  // Raw mode comes back before the colour is set again.
  ASSERT_TRUE(test::WaitForOutput(child_, "\x1b[92m", 5000, before_resume)) << child_.output;
  ExpectRawModes(child_);
  TypeAndWait("x", "[120]");
  const test::Screen screen = test::RenderScreen(child_.output);
  const int row = test::FindLine(screen, "[120]");
  ASSERT_GE(row, 0);
  EXPECT_EQ(test::ColourAt(screen, row, 0), 10);
  TypeAndWait("q", "[113]");
  ExpectExit(0);
  ExpectModesRestored(child_);
}

// Keys from the terminal, output to a pipe: the resume redraws nothing,
// as the pipe holds no screen line to show again.
TEST_F(ConsolePty, CtrlZWithOutputToAPipeAddsNothingToIt) {
  Start({"keys"}, {}, true);
  TypeAndWait("x", "[120]");
  test::TypeKeys(child_, "\x1a");
  ASSERT_TRUE(test::WaitForStopped(child_));
  test::SignalChild(child_, SIGCONT);
  // Nothing shows the resume: wait for raw mode before the next key.
  termios now{};
  for (int i = 0; i < 500 && test::ReadTerminalModes(child_, now) && (now.c_lflag & ECHO) != 0;
       ++i) {
    usleep(10000);
  }
  EXPECT_EQ(now.c_lflag & ECHO, 0u);
  TypeAndWait("q", "[113]");
  ExpectExit(0);
  EXPECT_EQ(child_.output, "ready\r\n[120][113]");
}

TEST_F(ConsolePty, CtrlZAfterTheTerminalWasGivenBackResumesWithoutRawMode) {
  Start({"released"});
  ASSERT_TRUE(test::WaitForStopped(child_));
  const std::size_t before_resume = child_.output.size();
  test::SignalChild(child_, SIGCONT);
  ASSERT_TRUE(test::WaitForOutput(child_, "resumed", 5000, before_resume)) << child_.output;
  ExpectModesRestored(child_);
  test::TypeKeys(child_, "x\r");
  ExpectExit(0);
}

// A resume from Ctrl-Z shows the line and the colour again when they fit
// the room kept for them (kResumeMax, 4096 bytes), and nothing at all,
// rather than a piece of an escape sequence, when they do not.
TEST_F(ConsolePty, CtrlZResumeShowsTheLineOnlyWhenItFits) {
  struct Case {
    int x_count;  // the resume is 602 + x_count bytes
    bool shown;
  };
  for (const Case& c : {Case{3494, true}, Case{3495, false}, Case{3600, false}}) {
    SCOPED_TRACE(c.x_count);
    Start({"long-resume", std::to_string(c.x_count)});
    ASSERT_TRUE(test::WaitForOutput(child_, std::string(295, '0') + "91m")) << child_.output;
    const std::size_t before_stop = child_.output.size();
    test::TypeKeys(child_, "\x1a");
    ASSERT_TRUE(test::WaitForStopped(child_));
    ASSERT_TRUE(test::WaitForOutput(child_, "\x1b[0m", 2000, before_stop));
    const std::size_t before_resume = child_.output.size();
    test::SignalChild(child_, SIGCONT);
    ASSERT_TRUE(WaitForRawModes(child_));
    TypeAndWait("q", "[113]");
    const std::string after = child_.output.substr(before_resume);
    if (c.shown) {
      EXPECT_EQ(after.rfind("\r\n\x1b[" + std::string(295, '0') + "92m" +
                                std::string(static_cast<std::size_t>(c.x_count), 'x') + "\x1b[",
                            0),
                0U)
          << after.substr(0, 400);
    } else {
      EXPECT_EQ(after.substr(0, 5), "[113]") << after.substr(0, 400);
    }
    ExpectExit(0);
  }
}

// Giving the terminal back lets every signal through again: one that ends
// the program still ends it.
TEST_F(ConsolePty, SigtermEndsTheProgramAfterTheTerminalWasGivenBack) {
  Start({"released"});
  ASSERT_TRUE(test::WaitForStopped(child_));
  const std::size_t before_resume = child_.output.size();
  test::SignalChild(child_, SIGCONT);
  ASSERT_TRUE(test::WaitForOutput(child_, "resumed", 5000, before_resume)) << child_.output;
  test::SignalChild(child_, SIGTERM);
  ASSERT_TRUE(test::WaitForExit(child_, 3000));
  EXPECT_EQ(child_.exit_code, 128 + SIGTERM);
  ExpectModesRestored(child_);
}

// A run that reads no keys leaves the terminal as it is: typed keys echo,
// lines come whole, Ctrl-S still pauses the output.
TEST_F(ConsolePty, WithoutRawKeysTheTerminalKeepsItsModes) {
  Start({"cooked"});
  ExpectModesRestored(child_);
  TypeAndWait("q\r", "[113]");
  EXPECT_NE(child_.output.find("q\r\n[113]"), std::string::npos) << child_.output;
  ExpectExit(0);
}

TEST_F(ConsolePty, ColoursOnTheScreen) {
  struct Case {
    const char* term;
    const char* light_red;  // the escape of colour 12
  };
  for (const Case& c : {Case{"xterm-256color", "\x1b[91m"}, Case{"linux", "\x1b[31m\x1b[1m"},
                        Case{"no-such-terminal", "\x1b[91m"}}) {
    SCOPED_TRACE(c.term);
    Start({"colours"}, {std::string("TERM=") + c.term});
    test::TypeKeys(child_, " ");
    ExpectExit(0);
    const test::Screen screen = test::RenderScreen(child_.output);
    ASSERT_EQ(test::LineText(screen, 0), "RrYBCb");
    const int colours[] = {12, 12, 14, 12, 3, 1};
    for (int col = 0; col < 6; ++col)
      EXPECT_EQ(test::ColourAt(screen, 0, col), colours[col]) << col;
    EXPECT_FALSE(test::BlinkAt(screen, 0, 2));
    EXPECT_TRUE(test::BlinkAt(screen, 0, 3));
    EXPECT_FALSE(test::BlinkAt(screen, 0, 4));
    // The same colour twice writes no second escape.
    EXPECT_NE(child_.output.find(std::string(c.light_red) + "Rr"), std::string::npos)
        << child_.output;
    // Every exit resets the attributes last.
    EXPECT_EQ(test::ColourAt(screen, 1, 0), 1);
    EXPECT_EQ(test::RenderScreen(child_.output + "z").lines.back().back().colour, -1);
  }
}

TEST_F(ConsolePty, NoEscapesWithNoColourOnNoTerminalOrADumbOne) {
  Start({"colours"}, {"NO_COLOR=1"});
  test::TypeKeys(child_, " ");
  ExpectExit(0);
  EXPECT_EQ(child_.output, "RrYBCb\r\nready\r\n");

  Start({"colours"}, {"NO_COLOR="});  // set but empty: colours stay
  test::TypeKeys(child_, " ");
  ExpectExit(0);
  EXPECT_NE(child_.output.find('\x1b'), std::string::npos);

  Start({"colours"}, {}, true);
  test::TypeKeys(child_, " ");
  ExpectExit(0);
  EXPECT_EQ(child_.output, "RrYBCb\r\nready\r\n");

  Start({"colours"}, {"TERM=dumb"});  // a terminal that has no colours
  test::TypeKeys(child_, " ");
  ExpectExit(0);
  EXPECT_EQ(child_.output, "RrYBCb\r\nready\r\n");
}

TEST_F(ConsolePty, ReadLineEditsOnTheTerminal) {
  Start({"line"});
  test::TypeKeys(child_,
                 "abd\x7f"
                 "c\x1b[D\r");
  ExpectExit(0);
  const test::Screen screen = test::RenderScreen(child_.output);
  EXPECT_EQ(test::ScreenText(screen), "ready\nabc\n<abc>\n");
}

TEST_F(ConsolePty, FailureReportRestoresTheTerminal) {
  Start({"fail"});
  ExpectExit(2);
  const test::Screen screen = test::RenderScreen(child_.output);
  EXPECT_EQ(test::ScreenText(screen), "Runtime error 002 at 0003:01F4.\n");
  EXPECT_EQ(test::ColourAt(screen, 0, 0), 14);
  EXPECT_EQ(child_.stderr_text, "console_driver: cannot open USERS: No such file or directory\n");
  ExpectModesRestored(child_);
}

// A fresh pseudo-terminal: its master side, and its slave side open.
bool OpenPty(int& master, int& slave) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
  slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  return slave >= 0;
}

// Keys from one terminal, output to another: each gets its raw mode (the
// output one without output processing, so a line end is the console's
// own), and each gets its modes back.
TEST(ConsoleTwoTerminals, OutputToATerminalOfItsOwnIsRawToo) {
  const test::ChildResult r = test::RunConsoleChild("", [](Console& con) {
    int in_master = -1, in_slave = -1, out_master = -1, out_slave = -1;
    if (!OpenPty(in_master, in_slave) || !OpenPty(out_master, out_slave)) _exit(70);
    StartConsole(con, ConsoleSetup{.program_name = "test", .in_fd = in_slave, .out_fd = out_slave});
    std::string report;
    termios in{}, out{};
    tcgetattr(in_slave, &in);
    tcgetattr(out_slave, &out);
    report += (in.c_lflag & ICANON) == 0 ? "in raw, " : "in cooked, ";
    report += (out.c_oflag & OPOST) == 0 ? "out raw, " : "out processed, ";
    WriteText(con, "a");
    EndLine(con);
    FlushOutput(con);
    char shown[16] = {};
    pollfd p{out_master, POLLIN, 0};
    if (poll(&p, 1, 5000) == 1) {
      const ssize_t n = read(out_master, shown, sizeof shown);
      if (n > 0) report.append(shown, static_cast<std::size_t>(n));
    }
    RestoreTerminalModes();
    tcgetattr(in_slave, &in);
    tcgetattr(out_slave, &out);
    report +=
        (in.c_lflag & ICANON) != 0 && (out.c_oflag & OPOST) != 0 ? ", restored" : ", not restored";
    test::WriteAllTo(1, report);
    _exit(0);
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "in raw, out raw, a\r\n, restored");
}

}  // namespace
}  // namespace vt
