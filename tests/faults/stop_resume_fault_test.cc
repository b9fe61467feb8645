// A run stopped and resumed (Ctrl-Z and fg: SIGTSTP, whose handler
// interrupts the call the program waits in, then SIGCONT), and the
// signals that only pass by (SIGSTOP then SIGCONT, SIGWINCH), while the
// program waits in a slow read or works through its files: the run goes
// on to its normal end, and its files are byte for byte those of an
// undisturbed run, with no file left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "board_files.h"
#include "plain_run.h"
#include "pty_harness.h"
#include "test_files.h"

namespace vt::test {
namespace {

// What reaches the program, in order; a stop is waited for before the next
// signal goes.
struct Disturbance {
  const char* name;
  std::vector<int> signals;
};

const Disturbance kDisturbances[] = {
    {"Ctrl-Z and fg", {SIGTSTP, SIGCONT}},
    {"SIGSTOP and SIGCONT", {SIGSTOP, SIGCONT}},
    {"SIGWINCH", {SIGWINCH}},
};

// A program that ended before a stop reached it is left to its end when
// may_have_ended.
void Disturb(PtyChild& child, const Disturbance& d, bool may_have_ended = false) {
  for (const int sig : d.signals) {
    SignalChild(child, sig);
    if (sig != SIGTSTP && sig != SIGSTOP) continue;
    if (WaitForStopped(child)) continue;
    ASSERT_TRUE(may_have_ended && child.exited) << "not stopped by " << sig;
    return;
  }
}

// Waits (at most two seconds) until the program sleeps in a read of a pipe,
// as the kernel names the place it waits in.
void WaitUntilReadingAPipe(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    if (ReadFileBytes("/proc/" + std::to_string(pid) + "/wchan").find("pipe_read") !=
        std::string::npos)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// protedit --import reads its document from a FIFO that the test fills in
// two halves, disturbed in between while the program waits for the rest.
TEST(FaultStopResume, ProteditImportReadsTheWholeDocumentFromASlowPipe) {
  const TempDir source;
  WriteProtocolFiles(source.path);
  PlainRunOptions exported;
  exported.argv = {ProteditPath(), "--export", "PROT_U.DAT"};
  exported.cwd = source.path;
  exported.stdout_mode = StdoutMode::kCaptured;
  const PlainRunResult doc = RunPlain(exported);
  ASSERT_EQ(doc.exit_code, 0) << doc.stderr_text;
  ASSERT_GT(doc.stdout_text.size(), 100u);
  // The list the document makes, imported without a disturbance.
  const TempDir reference;
  WriteProtocolFiles(reference.path);
  PlainRunOptions imported;
  imported.argv = {ProteditPath(), "--import", "PROT_S.DAT"};
  imported.cwd = reference.path;
  imported.stdin_bytes = doc.stdout_text;
  ASSERT_EQ(RunPlain(imported).exit_code, 0);
  const std::string expected = ReadFileBytes(reference.path + "/PROT_S.DAT");
  ASSERT_NE(expected, ReadFileBytes(source.path + "/PROT_S.DAT"));

  for (const Disturbance& d : kDisturbances) {
    SCOPED_TRACE(d.name);
    const TempDir dir;
    WriteProtocolFiles(dir.path);
    const std::string fifo = dir.path + "/doc";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PtyChild child;
    PtyOptions options = RunIn(ProteditPath(), dir.path);
    options.argv = {ProteditPath(), "--import", "PROT_S.DAT", fifo};
    ASSERT_TRUE(StartInPty(child, options));
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the program
    ASSERT_GE(fd, 0);
    const std::string& text = doc.stdout_text;
    const std::size_t half = text.size() / 2;
    ASSERT_EQ(write(fd, text.data(), half), static_cast<ssize_t>(half));
    WaitUntilReadingAPipe(child.pid);
    Disturb(child, d);
    WaitUntilReadingAPipe(child.pid);
    ASSERT_EQ(write(fd, text.data() + half, text.size() - half),
              static_cast<ssize_t>(text.size() - half));
    close(fd);
    ASSERT_TRUE(WaitForExit(child, 10000));
    EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
    EXPECT_EQ(child.stderr_text, "");
    EXPECT_EQ(ReadFileBytes(dir.path + "/PROT_S.DAT"), expected);
    EXPECT_EQ(FileNames(dir.path), (std::vector<std::string>{"PROT_D.DAT", "PROT_R.DAT",
                                                             "PROT_S.DAT", "PROT_U.DAT", "doc"}));
  }
}

// userconv's files are plain files, whose reads and writes no signal cuts
// short, and its console writes hold Ctrl-Z until they end: it is disturbed
// at its start and at random moments of a conversion instead.
TEST(FaultStopResume, UserconvConvertsEveryRecordWhenDisturbedAtAnyMoment) {
  constexpr int kRecords = 20000;
  const TempDir reference;
  WriteUsers(reference.path, kRecords);
  PtyChild undisturbed;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(StartInPty(undisturbed, RunIn(UserconvPath(), reference.path)));
  ASSERT_TRUE(WaitForExit(undisturbed, 20000));
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  ASSERT_EQ(undisturbed.exit_code, 0);
  const std::string expected = ReadFileBytes(reference.path + "/USERSNEW");
  ASSERT_EQ(expected.size(), 797u * kRecords);

  std::mt19937 random(std::random_device{}());
  for (const Disturbance& d : kDisturbances) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(d.name) + ", round " + std::to_string(round));
      const TempDir dir;
      WriteUsers(dir.path, kRecords);
      PtyChild child;
      ASSERT_TRUE(StartInPty(child, RunIn(UserconvPath(), dir.path)));
      // At once, then at a moment of the time an undisturbed run takes.
      if (round > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<long>(0, static_cast<long>(took.count()))(random)));
      }
      ASSERT_NO_FATAL_FAILURE(Disturb(child, d, round > 0));
      ASSERT_TRUE(WaitForExit(child, 20000));
      EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
      EXPECT_EQ(child.stderr_text, "");
      EXPECT_EQ(ReadFileBytes(dir.path + "/USERSNEW"), expected);
      EXPECT_EQ(FileNames(dir.path), (std::vector<std::string>{"USERS", "USERSNEW"}));
      const std::string last_line = "User #" + std::to_string(kRecords - 10);
      EXPECT_NE(child.output.find(last_line), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vt::test
