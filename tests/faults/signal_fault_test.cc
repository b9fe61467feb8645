// protedit ended from outside while it waits for a key or writes a long
// listing: the terminating and the fatal signals, and the terminal hung up
// under it. It must restore the terminal, end as the signal says (128 + the
// signal, or the signal's own default action), save nothing and leave no
// file behind; the list file stays as it was, unsaved changes and all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board_files.h"
#include "pty_harness.h"
#include "screen_model.h"
#include "test_files.h"

namespace vt::test {
namespace {

constexpr const char* kMenuEnd =
    "elete: ";  // the menu's last piece, written without a colour change

// Where the program is stopped: the keys that bring it there, step by step
// (wait for a text, then type).
struct Stage {
  const char* name;
  std::vector<std::pair<std::string, std::string>> steps;
};

const Stage kListPrompt{"list_prompt", {{"Batch Down: ", ""}}};
// An entry deleted in memory, not saved; back at the command menu.
const Stage kMenuAfterDelete{"menu_after_delete",
                             {{"Batch Down: ", "s"},
                              {kMenuEnd, "D"},
                              {"[#]: ", "1\r"},
                              {"from list? ", "y"},
                              {kMenuEnd, ""}}};
// Half an answer typed at the Add command's description question.
const Stage kInsideAnswer{"inside_answer",
                          {{"Batch Down: ", "s"},
                           {kMenuEnd, "A"},
                           {"respresent this", "q\r"},
                           {"description of the", "half an ans"},
                           {"half an ans", ""}}};

// A 5,000-entry list being written to the terminal (the harness reads no
// further, so the program sits in a write of the listing).
const Stage kDuringListing{"during_listing",
                           {{"Batch Down: ", "s"}, {kMenuEnd, "L"}, {"Entry 300", ""}}};

bool Drive(PtyChild& child, const Stage& stage) {
  std::size_t from = 0;
  return DriveSteps(child, from, stage.steps);
}

// The modes are those the terminal had before the program started.
void ExpectTerminalRestored(const PtyChild& child) { EXPECT_EQ(ModesChangedFromFresh(child), ""); }

// The cursor stands at the start of an empty line below what the program
// wrote (the shell's prompt gets a line of its own), and the last text the
// program wrote before it is still whole.
void ExpectCursorOnFreshLine(const std::string& output, std::string_view last_text) {
  const Screen screen = RenderScreen(output);
  EXPECT_EQ(screen.cursor_col, 0);
  EXPECT_EQ(LineText(screen, screen.cursor_row), "");
  const int row = FindLine(screen, last_text.substr(0, last_text.find_last_not_of(' ') + 1));
  EXPECT_GE(row, 0) << last_text << " overwritten:\n" << ScreenText(screen);
  EXPECT_LT(row, screen.cursor_row);
}

// The last attribute sequence written resets the attributes (sgr0), so the
// shell's prompt is not left in the program's colour.
void ExpectAttributesReset(const std::string& out) {
  std::size_t reset = out.rfind("\x1b[m");
  if (reset == std::string::npos) reset = out.rfind("\x1b[0m");
  ASSERT_NE(reset, std::string::npos) << "no sgr0 written";
  // Any sequence after the reset is not a colour change.
  const std::string tail = out.substr(reset + 2);
  EXPECT_EQ(tail.find("\x1b[3"), std::string::npos) << "a colour was set after the reset";
  EXPECT_EQ(tail.find("\x1b[9"), std::string::npos) << "a colour was set after the reset";
}

// protedit in board folder dir (holding a list of long_list entries when
// that is not 0), driven to stage, sent sig and run to its end; before gets
// the folder as it was before the run.
void RunToSignal(const TempDir& dir, int long_list, const Stage& stage, int sig, PtyChild& child,
                 FolderSnapshot& before) {
  WriteProtocolFiles(dir.path);
  if (long_list > 0) WriteLongList(dir.path, long_list);
  before = Snapshot(dir.path);
  ASSERT_TRUE(StartInPty(child, RunIn(ProteditPath(), dir.path)));
  ASSERT_TRUE(Drive(child, stage)) << ScreenText(RenderScreen(child.output));
  SignalChild(child, sig);
  ASSERT_TRUE(WaitForExit(child, 5000)) << "the program did not end on the signal";
}

struct SignalCase {
  int sig;
  const Stage* stage;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << strsignal(c.sig) << " at " << c.stage->name;
}

class FaultSignalAtPrompt : public ::testing::TestWithParam<SignalCase> {};

TEST_P(FaultSignalAtPrompt, RestoresTerminalEndsWith128PlusSignalSavesNothing) {
  const SignalCase& c = GetParam();
  const TempDir dir;
  PtyChild child;
  FolderSnapshot before;
  ASSERT_NO_FATAL_FAILURE(RunToSignal(dir, 0, *c.stage, c.sig, child, before));

  EXPECT_EQ(child.exit_code, 128 + c.sig) << "killed by signal " << child.term_signal;
  ExpectTerminalRestored(child);
  ExpectAttributesReset(child.output);
  ExpectCursorOnFreshLine(child.output, c.stage->steps.back().first);
  EXPECT_EQ(Snapshot(dir.path), before) << "the signal saved something or left a file";
}

std::string SignalName(int sig) {
  const char* abbrev = sigabbrev_np(sig);
  return abbrev != nullptr ? abbrev : std::to_string(sig);
}

INSTANTIATE_TEST_SUITE_P(
    Protedit, FaultSignalAtPrompt,
    ::testing::Values(SignalCase{SIGTERM, &kListPrompt}, SignalCase{SIGTERM, &kMenuAfterDelete},
                      SignalCase{SIGTERM, &kInsideAnswer}, SignalCase{SIGHUP, &kListPrompt},
                      SignalCase{SIGHUP, &kMenuAfterDelete}, SignalCase{SIGHUP, &kInsideAnswer},
                      SignalCase{SIGQUIT, &kMenuAfterDelete}),
    [](const auto& param_info) {
      return SignalName(param_info.param.sig) + "_" + param_info.param.stage->name;
    });

// Every other signal that ends a program, at the list prompt and in the
// middle of a long listing: the terminating ones end with 128 + the signal,
// the fatal ones by the signal itself (default action), and either way the
// terminal is left exactly as a fresh one, attributes reset, cursor on a
// fresh line.
struct EndingCase {
  int sig;
  bool fatal;
  const Stage* stage;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
  *os << SignalName(c.sig) << " at " << c.stage->name;
}

class FaultEndingSignal : public ::testing::TestWithParam<EndingCase> {};

TEST_P(FaultEndingSignal, LeavesTheTerminalAsFoundAndEndsAsTheSignalSays) {
  const EndingCase& c = GetParam();
  const TempDir dir;
  PtyChild child;
  FolderSnapshot before;
  ASSERT_NO_FATAL_FAILURE(RunToSignal(dir, 5000, *c.stage, c.sig, child, before));

  if (c.fatal) {
    EXPECT_EQ(child.term_signal, c.sig) << "exit code " << child.exit_code;
  } else {
    EXPECT_EQ(child.exit_code, 128 + c.sig) << "killed by signal " << child.term_signal;
  }
  ExpectTerminalRestored(child);
  ExpectAttributesReset(child.output);
  const Screen screen = RenderScreen(child.output);
  EXPECT_EQ(screen.cursor_col, 0);
  EXPECT_EQ(LineText(screen, screen.cursor_row), "");
  EXPECT_EQ(Snapshot(dir.path), before);
}

std::vector<EndingCase> EndingCases() {
  std::vector<EndingCase> cases;
  for (const Stage* stage : {&kListPrompt, &kDuringListing}) {
    for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL})
      cases.push_back({sig, false, stage});
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP, SIGXCPU}) {
      cases.push_back({sig, true, stage});
    }
    cases.push_back({SIGTERM, false, stage});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Protedit, FaultEndingSignal, ::testing::ValuesIn(EndingCases()),
                         [](const auto& param_info) {
                           return SignalName(param_info.param.sig) + "_" +
                                  param_info.param.stage->name;
                         });

// The terminal goes away (the ssh connection drops) with unsaved changes:
// the program ends at once (end of input, 255, or the hang-up signal, 129)
// and saves nothing.
TEST(FaultTerminalHungUp, EndsAtOnceAndSavesNothing) {
  for (const Stage* stage : {&kListPrompt, &kMenuAfterDelete, &kInsideAnswer}) {
    SCOPED_TRACE(stage->name);
    TempDir dir;
    WriteProtocolFiles(dir.path);
    const FolderSnapshot before = Snapshot(dir.path);

    PtyChild child;
    ASSERT_TRUE(StartInPty(child, RunIn(ProteditPath(), dir.path)));
    ASSERT_TRUE(Drive(child, *stage));
    HangUp(child);
    ASSERT_TRUE(WaitForExit(child, 5000)) << "the program went on after the hang-up";
    EXPECT_TRUE(child.exit_code == 255 || child.exit_code == 128 + SIGHUP)
        << "exit code " << child.exit_code << ", killed by signal " << child.term_signal;
    EXPECT_EQ(Snapshot(dir.path), before);
  }
}

// Processor time of a process so far, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t after_name = text.rfind(')');
  if (after_name == std::string::npos) return -1;
  std::istringstream fields(text.substr(after_name + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i) fields >> field;
  fields >> utime >> stime;
  return utime + stime;
}

// Waiting for a key costs no processor time, also after a lone Esc, which
// the key decoder resolves by a timeout.
TEST(FaultWaitingForAKey, DoesNotSpin) {
  TempDir dir;
  WriteProtocolFiles(dir.path);
  PtyChild child;
  ASSERT_TRUE(StartInPty(child, RunIn(ProteditPath(), dir.path)));
  ASSERT_TRUE(Drive(child, Stage{"",
                                 {{"Batch Down: ", "s"},
                                  {kMenuEnd, "\x1b"},
                                  {"That's not an option!", ""},
                                  {kMenuEnd, ""}}}));
  const long start = CpuTicks(child.pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long used = CpuTicks(child.pid) - start;
  EXPECT_LE(used, 3) << "ticks of processor time while waiting (" << sysconf(_SC_CLK_TCK)
                     << " a second)";
  TypeKeys(child, "Q");
  ASSERT_TRUE(WaitForExit(child, 5000));
  EXPECT_EQ(child.exit_code, 0);
}

}  // namespace
}  // namespace vt::test
