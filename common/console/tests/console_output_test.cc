/*
 * Exercises the console's output, its kept failures, the ways a program ends and its waits, all
 * without a real terminal. Tests that only compare bytes use a ConsoleCapture in their own
 * process. Where the console ends the process, the code runs in a child instead, and the test
 * compares its exit code and what it left on standard output and standard error. Text is held
 * until a flush, so several tests depend on when a flush happens.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "console_capture.h"
#include "exit_cleanup.h"
#include "sys_io.h"
#include "test_files.h"

namespace vt {
namespace {

TEST(ConsoleOutput, WritesPaddedTextNumbersAndLineEnds) {
  test::ConsoleCapture pc("");
  WriteText(pc.con, "ab", 5);
  WriteText(pc.con, "toolong", 3);
  WriteChar(pc.con, 'x', 2);
  WriteInt(pc.con, -42, 5);
  WriteInt(pc.con, 1234567890123, 0);
  EndLine(pc.con);
  // Width 5 puts three spaces before "ab" and two before -42, and width 2 puts one before x.
  // "toolong" is wider than its 3 and comes out uncut, and width 0 pads nothing. The last number
  // needs more than 32 bits.
  EXPECT_EQ(pc.Output(), "   abtoolong x  -421234567890123\r\n");
}

TEST(ConsoleOutput, WidthCountsCharactersNotUtf8Bytes) {
  test::ConsoleCapture pc("");
  // Each \xc4 is one character but three bytes in UTF-8. Counted as six bytes the text would
  // already be wider than 4 and get no padding; counted as two characters it gets two spaces.
  WriteText(pc.con, "\xc4\xc4", 4);
  EXPECT_EQ(pc.Output(), "  ──");
}

TEST(ConsoleOutput, NoColourEscapesWhenNotATerminal) {
  test::ConsoleCapture pc("");
  SetColour(pc.con, kLightRed + kBlink);
  // The colour is remembered even though no escape is written: 12 for light red, with 16 as the
  // blink bit.
  EXPECT_EQ(pc.con.colour, 12 | 16);
  WriteText(pc.con, "x");
  SetColour(pc.con, kCyan);
  EXPECT_EQ(pc.Output(), "x");
}

TEST(ConsoleOutput, OutputIsHeldUntilAFlush) {
  test::ConsoleCapture pc("");
  WriteText(pc.con, "held");
  EXPECT_EQ(pc.Written(), "");
  EXPECT_EQ(pc.Output(), "held");
}

TEST(ConsolePending, OutputAndLineInputDoNothingWhilePending) {
  // The input would satisfy both reads below, "typed" for the line and 12 for the number, so an
  // empty line and a 0 show that neither read took anything. That is also why GetKey still finds
  // the first t at the end.
  test::ConsoleCapture pc("typed\r12\rk");
  KeepPending(pc.con, CodeStatus(kErrWriteFailed, "first"));
  KeepPending(pc.con, IoStatus{});  // a success keeps nothing
  EXPECT_EQ(pc.con.pending.context, "first");
  WriteText(pc.con, "lost");
  EndLine(pc.con);
  EXPECT_EQ(ReadLine(pc.con, 10), "");
  const NumberResult n = ReadNumber(pc.con);
  EXPECT_EQ(n.value, 0);
  EXPECT_EQ(pc.Output(), "");
  EXPECT_EQ(GetKey(pc.con), 't');  // keys still come
}

TEST(ConsolePending, CheckReportsTheLastKeptFailure) {
  const test::ChildResult r = test::RunConsoleChild("", [](Console& con) {
    WriteText(con, "before");
    EndLine(con);
    KeepPending(con, CodeStatus(kErrFileNotOpen, "cannot read PROT_R.DAT"));
    // A later failure replaces the one kept before it, so the report has code 2 and names
    // PROT_S.DAT. "before" was written while nothing was pending and still comes out; "lost" is
    // dropped.
    KeepPending(con, ErrnoStatus(ENOENT, false, "cannot open PROT_S.DAT"));
    WriteText(con, "lost");
    CheckPending(con, FailSite{0x0002, 0x00AB});
  });
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "before\r\nRuntime error 002 at 0002:00AB.\r\n");
  EXPECT_EQ(r.err, "test: cannot open PROT_S.DAT: No such file or directory\n");
}

TEST(ConsolePending, CheckWithNothingPendingGoesOn) {
  const test::ChildResult r = test::RunConsoleChild("", [](Console& con) {
    CheckPending(con, FailSite{1, 1});
    WriteText(con, "on");
    EndProgram(con, 0);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "on");
}

TEST(ConsoleFailure, ReportFormatAndExitStatus) {
  struct Case {
    IoStatus status;
    FailSite site;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {ErrnoStatus(EACCES, true, "cannot create PROT_S.DAT"),
       {0x0001, 0x002A},
       "Runtime error 005 at 0001:002A.\r\n",
       "test: cannot create PROT_S.DAT: Permission denied\n"},
      {CodeStatus(kErrNotANumber, ""),
       {0xBEEF, 0x0F00},
       "Runtime error 106 at BEEF:0F00.\r\n",
       nullptr},
      {CodeStatus(kErrReadPastEnd, "cannot read USERS"),
       {0x0000, 0x0000},
       "Runtime error 100 at 0000:0000.\r\n",
       nullptr},
  };
  // The exit status is the error code itself, and both halves of the site print as four
  // hexadecimal digits, so 0x002A becomes 002A. The report follows the x directly, with no line
  // end put between them.
  for (const Case& c : cases) {
    const test::ChildResult r = test::RunConsoleChild("", [&](Console& con) {
      WriteText(con, "x");
      ReportRunTimeFailure(con, c.status, c.site);
    });
    EXPECT_EQ(r.exit_code, c.status.code);
    EXPECT_EQ(r.out, std::string("x") + c.out);
    // A null err leaves the wording on standard error open; the check after it still requires the
    // program name in front for every case.
    if (c.err != nullptr) {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(r.err.rfind("test: ", 0), 0u) << r.err;
  }
}

// A run whose standard output is data: the data written before the failure
// stays whole, and the report joins its line on standard error.
TEST(ConsoleFailure, ReportOnStandardErrorLeavesStandardOutputToTheData) {
  struct Case {
    const char* name;
    void (*fail)(Console& con);
    int status;
    const char* err;
  };
  // Calling the installed new-handler directly takes the out-of-memory path without having to use
  // up memory.
  const Case cases[] = {
      {"failure report",
       [](Console& con) {
         ReportRunTimeFailure(con, ErrnoStatus(ENOENT, false, "cannot open USERS"), {2, 0x52});
       },
       2, "Runtime error 002 at 0002:0052.\ntest: cannot open USERS: No such file or directory\n"},
      {"out of memory", [](Console&) { std::get_new_handler()(); }, 203,
       "Runtime error 203 at 0001:0203.\ntest: out of memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ChildResult r = test::RunConsoleChild("", [&](Console& con) {
      StartConsole(con, ConsoleSetup{.program_name = "test", .raw_keys = false});
      ReportOnStandardError(con);
      // The line end stays a single \n, with no \r added. The text is not flushed here, so it
      // reaches standard output only if the failure path writes out what is held before it exits.
      WriteUtf8(con, "data\n");
      c.fail(con);
    });
    EXPECT_EQ(r.exit_code, c.status);
    EXPECT_EQ(r.out, "data\n");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(ConsoleFailure, EndProgramFlushesAndExitsWithTheStatus) {
  const test::ChildResult r = test::RunConsoleChild("", [](Console& con) {
    WriteText(con, "bye");
    EndProgram(con, 1);
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "bye");
  EXPECT_EQ(r.err, "");
}

TEST(ConsoleFailure, EndOfInputActsAsCtrlC) {
  // The input is one byte: the first GetKey returns it, and the second finds the end of input,
  // writes ^C with a line end and exits with 255.
  const test::ChildResult r = test::RunConsoleChild("a", [](Console& con) {
    WriteChar(con, GetKey(con));
    GetKey(con);
  });
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, "a^C\r\n");
}

TEST(ConsoleFailure, LoneEscBeforeTheEndOfInputIsStillAKey) {
  // An ESC may be the start of an escape sequence, so it is a key only once it is known that
  // nothing follows. The end of input settles that: the first GetKey gives 27, and only the second
  // ends the program.
  const test::ChildResult r = test::RunConsoleChild("\x1b", [](Console& con) {
    WriteInt(con, GetKey(con));
    GetKey(con);
  });
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, "27^C\r\n");
}

TEST(ConsoleFailure, FailedConsoleWriteEndsWith101OnStandardError) {
  // The reader of standard output is gone: the write gets EPIPE.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // Closed before the fork, so no reader is left when the child writes.
  close(out[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    // With the default action SIGPIPE would kill the child inside the write, and there would be no
    // exit status to check.
    signal(SIGPIPE, SIG_IGN);
    Console con;
    StartConsole(
        con,
        ConsoleSetup{.program_name = "test", .in_fd = 0, .out_fd = out[1], .take_terminal = false});
    WriteText(con, "nobody reads this");
    // The write happens here, not in WriteText. FlushOutput must not return: the _exit(0) after it
    // would give status 0 and fail the test.
    FlushOutput(con);
    _exit(0);
  }
  close(out[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
}

TEST(ConsoleFailure, FailedConsoleWriteReport) {
  // Descriptor 999 is taken to be one that is not open, so the flush in EndProgram fails with
  // EBADF. Standard output cannot carry the report, so both of its lines are expected on standard
  // error.
  EXPECT_EXIT(
      {
        Console con;
        StartConsole(
            con, ConsoleSetup{
                     .program_name = "space", .in_fd = 0, .out_fd = 999, .take_terminal = false});
        WriteText(con, "x");
        EndProgram(con, 0);
      },
      testing::ExitedWithCode(101),
      "^Runtime error 101 at 0001:0101\\.\nspace: cannot write to standard output: Bad file "
      "descriptor\n$");
}

// A console write that moves nothing (a write of zero bytes, or one
// refused again and again) ends the program with 101 at once; it neither
// spins nor goes on as if the text had been shown.
TEST(ConsoleFailure, WriteThatMakesNoProgressEndsWith101) {
  struct Case {
    const char* name;
    SysFault fault;
    const char* err;
  };
  // A write that returns zero sets no errno, so the first case expects the text of an input/output
  // error. The second leaves the system's wording for EAGAIN open.
  const Case cases[] = {
      {"zero bytes", {0, 0}, "test: cannot write to standard output: Input/output error\n"},
      {"refused", {EAGAIN}, "test: cannot write to standard output: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ChildResult r = test::RunConsoleChild("", [&](Console& con) {
      // The hook gets a plain pointer to this copy, which therefore has to live as long as writes
      // can happen; the child ends before the lambda returns.
      SysFault fault = c.fault;
      SetSysHook(
          [](void* context, const SysCallInfo& call) {
            // Only writes to descriptor 1 are made to fail. The empty SysFault lets other calls go
            // ahead, so the report can still reach standard error.
            return call.call == SysCall::kWrite && call.fd == 1 ? *static_cast<SysFault*>(context)
                                                                : SysFault{};
          },
          &fault);
      WriteText(con, "never shown");
      FlushOutput(con);
      _exit(0);
    });
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Runtime error 101 at 0001:0101.\n", 0), 0U) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

// Every way the program ends before its time removes the temporary files
// registered for removal: the failure report, a console that cannot be
// written, the end of input, running out of memory, and the signals with a
// path of their own (Ctrl-C, the ending ones, the fatal ones).
TEST(ConsoleFailure, EveryAbnormalEndRemovesTheRegisteredTemporaryFiles) {
  struct Case {
    const char* name;
    void (*end)(Console& con);
    int exit_code;  // -1: ended by the signal itself
  };
  const Case cases[] = {
      {"failure report",
       [](Console& con) {
         ReportRunTimeFailure(con, CodeStatus(kErrWriteFailed, "cannot write X"), {1, 2});
       },
       101},
      {"console write",
       [](Console& con) {
         // Closing standard output makes the flush below fail, which ends the program with 101.
         close(1);
         WriteText(con, "x");
         FlushOutput(con);
       },
       101},
      {"end of input", [](Console& con) { (void)GetKey(con); }, 255},
      {"out of memory", [](Console&) { std::get_new_handler()(); }, 203},
      {"Ctrl-C", [](Console&) { raise(SIGINT); }, 255},
      {"SIGTERM", [](Console&) { raise(SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP", [](Console&) { raise(SIGHUP); }, 128 + SIGHUP},
      {"SIGSEGV", [](Console&) { raise(SIGSEGV); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string temp = dir.path + "/.PROT_S.DAT.abcdef";
    test::WriteFileBytes(temp, "half a list");
    const test::ChildResult r = test::RunConsoleChild("", [&](Console& con) {
      // The signal paths, as the programs have them.
      StartConsole(con, ConsoleSetup{.program_name = "test", .raw_keys = false});
      // Registration comes before the end under test, and the parent has already created the file,
      // so a file left behind means that this way of ending skipped the cleanup.
      RegisterCleanupPath(temp.c_str());
      c.end(con);
      // Reached only if the end did not happen; status 0 matches no case.
      _exit(0);
    });
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_TRUE(test::FileNames(dir.path).empty());
  }
}

// The end of a wait, carried into the seconds where the milliseconds fill
// one: a tv_nsec of a whole second or more is refused by clock_nanosleep,
// which would then not wait at all.
TEST(ConsoleWait, MomentAfterMsCarriesIntoTheSeconds) {
  struct Case {
    timespec now;
    std::uint16_t ms;
    timespec until;
  };
  // 65535 ms is 65 s and 535 ms, so 5 s becomes 70 s. From 999999999 ns, 1 ms more gives
  // 1000999999, carried to 6 s and 999999 ns. From 998999999 the sum is 999999999, the largest
  // value that needs no carry. In the last case 600 ms added to 400 ms fills a second exactly, on
  // top of the whole second in 1600.
  const Case cases[] = {
      {{5, 0}, 0, {5, 0}},
      {{5, 0}, 999, {5, 999000000}},
      {{5, 0}, 1000, {6, 0}},
      {{5, 0}, 65535, {70, 535000000}},
      {{5, 999999999}, 1, {6, 999999}},
      {{5, 998999999}, 1, {5, 999999999}},
      {{5, 500000000}, 500, {6, 0}},
      {{5, 400000000}, 1600, {7, 0}},
  };
  for (const Case& c : cases) {
    const timespec until = MomentAfterMs(c.now, c.ms);
    EXPECT_EQ(until.tv_sec, c.until.tv_sec)
        << c.now.tv_sec << "." << c.now.tv_nsec << " + " << c.ms;
    EXPECT_EQ(until.tv_nsec, c.until.tv_nsec)
        << c.now.tv_sec << "." << c.now.tv_nsec << " + " << c.ms;
  }
}

TEST(ConsoleWait, ZeroReturnsAtOnceAndOutputIsFlushedFirst) {
  // Each sleep asked for, with what had reached the output by then.
  struct Sleeps {
    test::ConsoleCapture pc{""};
    std::vector<std::pair<int, std::string>> asked;
  } sleeps;
  Console& con = sleeps.pc.con;
  con.clock.context = &sleeps;
  con.clock.sleep_ms = [](void* context, std::uint16_t ms) {
    auto& s = *static_cast<Sleeps*>(context);
    s.asked.emplace_back(ms, s.pc.Written());
  };
  WriteText(con, "w");
  // A wait of 0 still flushes, so "w" is out, but it asks for no sleep. The record therefore holds
  // one entry, the 5 ms wait, and by then "x" had been flushed as well.
  WaitMs(con, 0);
  EXPECT_EQ(sleeps.pc.Written(), "w");
  WriteText(con, "x");
  WaitMs(con, 5);
  EXPECT_EQ(sleeps.asked, (std::vector<std::pair<int, std::string>>{{5, "wx"}}));
}

}  // namespace
}  // namespace vt
