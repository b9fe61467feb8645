#include "key_decoder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console.h"
#include "console_capture.h"

namespace vt {
namespace {

// Feeds bytes in one go, then the timeout (the terminal went quiet).
std::string Decode(std::string_view bytes) {
  KeyDecoder d;
  std::string out;
  for (const char b : bytes) FeedKeyByte(d, static_cast<std::uint8_t>(b), out);
  FeedKeyTimeout(d, out);
  return out;
}

std::string Ext(int scan) {
  return std::string{static_cast<char>(kKeyExtended), static_cast<char>(scan)};
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string keys;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class KeyDecoderTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoderTable, DecodesToKeyCodes) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST_P(KeyDecoderTable, SplitIntoSingleBytesDecodesTheSame) {
  // Each byte its own read: the decoder only sees the timeout at the end.
  const DecodeCase& c = GetParam();
  KeyDecoder d;
  std::string out;
  for (const char b : c.bytes) {
    std::string part;
    FeedKeyByte(d, static_cast<std::uint8_t>(b), part);
    out += part;
  }
  FeedKeyTimeout(d, out);
  EXPECT_EQ(out, c.keys) << c.name;
  EXPECT_FALSE(KeyDecoderWaiting(d));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTable,
    testing::Values(
        DecodeCase{"letters", "aZ5 ~", "aZ5 ~"},
        DecodeCase{"enter cr", "\r", "\r"},
        DecodeCase{"enter lf", "\n", "\r"},
        DecodeCase{"cr lf is one enter", "a\r\nb", "a\rb"},
        DecodeCase{"lf cr is two", "\n\r", "\r\r"},
        DecodeCase{"lf lf is two", "\n\n", "\r\r"},
        DecodeCase{"cr lf lf is two", "\r\n\n", "\r\r"},
        DecodeCase{"cr cr lf lf", "\r\r\n\n", "\r\r\r"},
        DecodeCase{"lf after cr then key", "\rx\n", "\rx\r"},
        DecodeCase{"cr ending an escape then lf", "\x1b[1\r\n", "\r"},
        DecodeCase{"keypad enter then lf", "\x1bOM\n", "\r\r"},
        DecodeCase{"backspace del", "\x7f", "\b"},
        DecodeCase{"backspace bs", "\b", "\b"},
        DecodeCase{"ctrl keys", "\x01\x04\x06\x13\x1a", "\x01\x04\x06\x13\x1a"},
        DecodeCase{"nul ignored", std::string("a\0b", 3), "ab"},
        DecodeCase{"lone esc", "\x1b", "\x1b"},
        DecodeCase{"esc then letter", "\x1bx", "\x1bx"},
        DecodeCase{"esc esc", "\x1b\x1b", "\x1b\x1b"},
        DecodeCase{"esc bracket alone", "\x1b[", "\x1b["},
        DecodeCase{"csi arrows", "\x1b[A\x1b[B\x1b[D\x1b[C", Ext(kScanUp) + Ext(kScanDown) + Ext(kScanLeft) + Ext(kScanRight)},
        DecodeCase{"ss3 arrows", "\x1bOA\x1bOB\x1bOD\x1bOC", Ext(kScanUp) + Ext(kScanDown) + Ext(kScanLeft) + Ext(kScanRight)},
        DecodeCase{"ctrl up", "\x1b[1;5A", Ext(kScanUp)},
        DecodeCase{"shift end", "\x1b[1;2F", Ext(kScanEnd)},
        DecodeCase{"home end csi", "\x1b[H\x1b[F", Ext(kScanHome) + Ext(kScanEnd)},
        DecodeCase{"home end ss3", "\x1bOH\x1bOF", Ext(kScanHome) + Ext(kScanEnd)},
        DecodeCase{"home end tilde", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", Ext(kScanHome) + Ext(kScanEnd) + Ext(kScanHome) + Ext(kScanEnd)},
        DecodeCase{"editing keys", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", Ext(kScanPageUp) + Ext(kScanPageDown) + Ext(kScanInsert) + Ext(kScanDelete)},
        DecodeCase{"ctrl delete", "\x1b[3;5~", Ext(kScanDelete)},
        DecodeCase{"f1 to f4 ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", Ext(kScanF1) + Ext(kScanF1 + 1) + Ext(kScanF1 + 2) + Ext(kScanF1 + 3)},
        DecodeCase{"shift f1 csi", "\x1b[1;2P", Ext(kScanF1)},
        DecodeCase{"f1 f5 tilde", "\x1b[11~\x1b[15~", Ext(kScanF1) + Ext(kScanF1 + 4)},
        DecodeCase{"f6 to f10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                   Ext(kScanF6) + Ext(kScanF6 + 1) + Ext(kScanF6 + 2) + Ext(kScanF6 + 3) + Ext(kScanF10)},
        DecodeCase{"f11 f12", "\x1b[23~\x1b[24~", Ext(kScanF11) + Ext(kScanF12)},
        DecodeCase{"linux console f1 f5", "\x1b[[A\x1b[[E", Ext(kScanF1) + Ext(kScanF1 + 4)},
        // After ESC [ [ any byte ends the sequence: the next one is a key again.
        DecodeCase{"linux console prefix ended by any byte", "\x1b[[1x\x1b[[Fy", "xy"},
        // What a Linux console key leaves held shapes no later sequence.
        DecodeCase{"linux console key then home", "\x1b[[A\x1b[1~", Ext(kScanF1) + Ext(kScanHome)},
        DecodeCase{"linux console key then ss3 ctrl up", "\x1b[[A\x1bO5A", Ext(kScanF1) + Ext(kScanUp)},
        DecodeCase{"keypad enter", "\x1bOM", "\r"},
        DecodeCase{"keypad digits ss3", "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
                   "0123456789"},
        DecodeCase{"keypad operators ss3", "\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo", "*+,-./"},
        DecodeCase{"unknown tilde swallowed", "\x1b[99~x", "x"},
        DecodeCase{"shift tab swallowed", "\x1b[Z", ""},
        DecodeCase{"report swallowed", "\x1b[?1;2c", ""},
        DecodeCase{"arrow with other param swallowed", "\x1b[2A", ""},
        DecodeCase{"long sequence swallowed", "\x1b[" + std::string(60, '1') + "~y", "y"},
        DecodeCase{"control breaks sequence", "\x1b[1\r", "\r"},
        DecodeCase{"utf8 two bytes", "\xc3\xa9\xc3\x87", "\x82\x80"},
        DecodeCase{"utf8 lowest lead byte", "\xc2\xa3", "\x9c"},
        DecodeCase{"utf8 three bytes", "\xe2\x94\x80\xe2\x96\x88", "\xc4\xdb"},
        DecodeCase{"utf8 house", "\xe2\x8c\x82", "\x7f"},
        DecodeCase{"no glyph ignored", "\xe2\x82\xac" "a", "a"},
        DecodeCase{"four bytes no glyph", "\xf0\x9f\x98\x80" "b", "b"},
        DecodeCase{"control glyph ignored", "\xe2\x98\xba" "c", "c"},
        DecodeCase{"overlong ignored", "\xc1\x81\xc0\xaf" "d", "d"},
        // "/" and é in three bytes, "/", é and ─ in four: more bytes than they need.
        DecodeCase{"overlong three bytes ignored", "\xe0\x80\xaf\xe0\x83\xa9" "d", "d"},
        DecodeCase{"overlong four bytes ignored", "\xf0\x80\x80\xaf\xf0\x80\x83\xa9\xf0\x82\x94\x80" "d", "d"},
        DecodeCase{"stray continuation", "\x80" "e", "e"},
        DecodeCase{"broken character", "\xc3" "f", "f"},
        DecodeCase{"utf8 cut at end", "g\xe2\x94", "g"},
        DecodeCase{"latin1 byte not utf8", "\xe9" "h", "h"}),
    [](const testing::TestParamInfo<DecodeCase>& param_info) {
      std::string name = param_info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });
// clang-format on

TEST(KeyCodes, AreThoseOfThePcKeyboard) {
  // The named codes everything else is written with, against the PC's own.
  const std::vector<int> keys = {kKeyExtended,  kKeyCtrlA, kKeyCtrlD, kKeyCtrlF,
                                 kKeyBackspace, kKeyEnter, kKeyCtrlS, kKeyEsc};
  EXPECT_EQ(keys, (std::vector<int>{0, 1, 4, 6, 8, 13, 19, 27}));
  const std::vector<int> scans = {kScanF1,       kScanF6,     kScanF10,    kScanHome, kScanUp,
                                  kScanPageUp,   kScanLeft,   kScanRight,  kScanEnd,  kScanDown,
                                  kScanPageDown, kScanInsert, kScanDelete, kScanF11,  kScanF12};
  EXPECT_EQ(scans,
            (std::vector<int>{59, 64, 68, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 133, 134}));
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder d;
  std::string out;
  FeedKeyByte(d, kKeyEsc, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(KeyDecoderWaiting(d));
  FeedKeyTimeout(d, out);
  EXPECT_EQ(out, "\x1b");
  EXPECT_FALSE(KeyDecoderWaiting(d));
}

TEST(KeyDecoder, ArrowSplitAcrossReadsIsOneKey) {
  KeyDecoder d;
  std::string out;
  FeedKeyByte(d, kKeyEsc, out);
  FeedKeyByte(d, '[', out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(KeyDecoderWaiting(d));
  FeedKeyByte(d, 'A', out);
  EXPECT_EQ(out, Ext(kScanUp));
  EXPECT_FALSE(KeyDecoderWaiting(d));
}

// Whether the decoder still holds a sequence after these bytes (no
// timeout): a whole character of each length is done with at its last byte,
// a byte that starts no character is not held at all.
TEST(KeyDecoder, HoldsOnlyACharacterThatIsNotComplete) {
  struct Case {
    const char* bytes;
    bool held;
  };
  const Case cases[] = {
      {"\xc3\xa9", false},
      {"\xdf\xbf", false},
      {"\xef\xbf\xbd", false},
      {"\xf0\x9f\x98\x80", false},
      {"\xf4\x8f\xbf\xbf", false},
      {"\xc1", false},
      {"\xf5", false},
      {"\xff", false},
      {"\xc3", true},
      {"\xe0\xa0", true},
      {"\xef\xbf", true},
      {"\xf0\x9f\x98", true},
      {"\xf4\x8f\xbf", true},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    std::string out;
    for (const char* b = c.bytes; *b != '\0'; ++b)
      FeedKeyByte(d, static_cast<std::uint8_t>(*b), out);
    EXPECT_EQ(KeyDecoderWaiting(d), c.held) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, TimeoutWithNothingHeldGivesNothing) {
  KeyDecoder d;
  std::string out;
  FeedKeyTimeout(d, out);
  EXPECT_TRUE(out.empty());
}

TEST(KeyDecoder, UnfinishedLongSequenceIsDroppedAtTimeout) {
  EXPECT_EQ(Decode("\x1b[1;5"), "");
  EXPECT_EQ(Decode("\x1b[1;5"
                   "\x1b[B"),
            Ext(kScanDown));  // Esc starts a new sequence
}

// Input that comes in parts, each after a pause, on a clock that only
// pretends to pass time: a wait with a limit shorter than the next pause
// times out at once, any other wait brings the next part.
struct PausedInput {
  struct Part {
    int pause_ms;
    std::string bytes;
  };
  int write_fd = -1;
  std::vector<Part> parts;
  std::size_t next = 0;
  std::vector<int> waits;  // the limit of each wait that found no input (-1: none)
};

int WaitOnPausedInput(void* context, int fd, int timeout_ms) {
  auto& in = *static_cast<PausedInput*>(context);
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) > 0) return 1;
  in.waits.push_back(timeout_ms);
  if (in.next == in.parts.size()) {
    ADD_FAILURE() << "a wait after the last part";
    test::WriteAllTo(in.write_fd, "?");
    return 1;
  }
  PausedInput::Part& part = in.parts[in.next];
  if (timeout_ms >= 0 && part.pause_ms > timeout_ms) {
    part.pause_ms -= timeout_ms;
    return 0;
  }
  test::WriteAllTo(in.write_fd, part.bytes);
  ++in.next;
  return 1;
}

struct PauseCase {
  const char* name;
  std::vector<PausedInput::Part> parts;  // the first is there at once
  std::string keys;
  std::vector<int> waits;
};

TEST(ConsoleGetKey, PausesInTheInput) {
  const PauseCase cases[] = {
      // A character split inside its UTF-8 bytes waits without a limit.
      {"é split by a long pause", {{0, "\xc3"}, {4 * kEscTimeoutMs, "\xa9"}}, "\x82", {-1}},
      {"arrow split by a short pause",
       {{0, "\x1b"}, {kEscTimeoutMs / 5, "[A"}},
       Ext(kScanUp),
       {kEscTimeoutMs}},
      {"lone Esc, then more after a long pause",
       {{0, "\x1b"}, {4 * kEscTimeoutMs, "[A"}},
       "\x1b[A",
       {kEscTimeoutMs, -1}},
  };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    PausedInput input;
    input.write_fd = in[1];
    input.parts = c.parts;
    test::WriteAllTo(in[1], input.parts[0].bytes);
    input.next = 1;
    Console con;
    StartConsole(
        con, ConsoleSetup{
                 .program_name = "test", .in_fd = in[0], .out_fd = out[1], .take_terminal = false});
    con.clock.wait_for_input = WaitOnPausedInput;
    con.clock.context = &input;
    std::string keys;
    for (std::size_t i = 0; i < c.keys.size(); ++i) keys += static_cast<char>(GetKey(con));
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(input.waits, c.waits);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
  }
}

// Waits that give what a script says: ready (after writing bytes, if any,
// or closing the writing end), a time-out, or cut short by a signal (a
// resize, a resume after Ctrl-Z). A wait past the script fails the test
// and brings a "?".
struct ScriptedWaits {
  static constexpr int kSignal = -1;
  struct Step {
    int ready;
    std::string bytes = {};
    bool close_writer = false;
  };
  int write_fd = -1;
  std::vector<Step> steps;
  std::size_t next = 0;
};

int WaitAsScripted(void* context, int fd, int /*timeout_ms*/) {
  auto& w = *static_cast<ScriptedWaits*>(context);
  if (w.next >= w.steps.size()) {
    if (w.next++ == w.steps.size()) ADD_FAILURE() << "a wait after the last scripted one";
    // The input becomes a pipe holding "?", even where it had ended.
    int p[2];
    if (pipe(p) == 0) {
      test::WriteAllTo(p[1], "?");
      dup2(p[0], fd);
      close(p[0]);
      close(p[1]);
    }
    return 1;
  }
  const ScriptedWaits::Step& step = w.steps[w.next++];
  if (!step.bytes.empty()) test::WriteAllTo(w.write_fd, step.bytes);
  if (step.close_writer) {
    close(w.write_fd);
    w.write_fd = -1;
  }
  if (step.ready == ScriptedWaits::kSignal) errno = EINTR;
  return step.ready;
}

enum class Input { kPipe, kEndedPipe, kNonBlockingPipe, kSocket };

struct WaitCase {
  const char* name;
  std::string at_start;  // in the input before the first wait
  std::vector<ScriptedWaits::Step> steps;
  Input input;
  std::uint8_t key;
};

// A signal in a wait, and a read that finds nothing after all, are no
// input and no end of it: the console waits again. A lone Esc is Esc in
// time, not joined with a key typed long after it (two seconds on, the rest
// of an arrow comes, unless the Esc came first). A failed read (a socket
// whose peer left with bytes unread) ends the input, the held Esc its last
// key.
TEST(ConsoleGetKey, SignalsAndEmptyReadsWaitAgainAndAFailedReadEndsTheInput) {
  constexpr int kSignal = ScriptedWaits::kSignal;
  const WaitCase cases[] = {
      {"signal in the Esc wait", "\x1b", {{1}, {kSignal}, {0}}, Input::kPipe, kKeyEsc},
      {"signal, then the end of input", "\x1b", {{1}, {kSignal}, {1}}, Input::kEndedPipe, kKeyEsc},
      {"ready, but another reader took the bytes",
       "",
       {{1}, {1, "a"}},
       Input::kNonBlockingPipe,
       'a'},
      {"failed read", "\x1b", {{1}, {1, "", true}}, Input::kSocket, kKeyEsc},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    int in[2], out[2], stop[2];
    ASSERT_EQ(c.input == Input::kSocket ? socketpair(AF_UNIX, SOCK_STREAM, 0, in) : pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(stop), 0);
    if (c.input == Input::kNonBlockingPipe) {
      ASSERT_EQ(fcntl(in[0], F_SETFL, O_NONBLOCK), 0);
    }
    if (c.input == Input::kSocket) test::WriteAllTo(in[0], "z");  // unread when the peer closes
    test::WriteAllTo(in[1], c.at_start);
    if (c.input == Input::kEndedPipe) {
      close(in[1]);
      in[1] = -1;
    }
    const int late_fd = c.input == Input::kPipe ? in[1] : -1;
    std::thread late([&] {
      pollfd p{stop[0], POLLIN, 0};
      if (poll(&p, 1, 2000) == 0 && late_fd >= 0) test::WriteAllTo(late_fd, "[A");
    });
    ScriptedWaits waits{.write_fd = in[1], .steps = c.steps};
    Console con;
    StartConsole(
        con, ConsoleSetup{
                 .program_name = "test", .in_fd = in[0], .out_fd = out[1], .take_terminal = false});
    con.clock.wait_for_input = WaitAsScripted;
    con.clock.context = &waits;
    EXPECT_EQ(GetKey(con), c.key);
    EXPECT_EQ(waits.next, c.steps.size());
    test::WriteAllTo(stop[1], "x");
    late.join();
    for (int fd : {in[0], waits.write_fd, out[0], out[1], stop[0], stop[1]}) {
      if (fd >= 0) close(fd);
    }
  }
}

// A read that finds no byte yet is not the end of the input: the key typed
// after it is read. Input is said to be there when it is not, so the read
// either waits until a repeating timer's signal (caught without SA_RESTART,
// as the console's own are) cuts it short, or, on input another process
// made non-blocking, returns EAGAIN at once. The end of input after the key
// still ends the program, whatever errno the read left before.
TEST(ConsoleGetKey, AReadThatFindsNoByteYetIsNotTheEndOfInput) {
  for (const bool non_blocking : {false, true}) {
    SCOPED_TRACE(non_blocking ? "non-blocking input" : "read cut short by a signal");
    const test::ChildResult r = test::RunConsoleChild("", [&](Console& con) {
      struct SlowInput {
        int write_fd = -1;
        bool timer = false;
        int waits = 0;
      } input;
      int in[2];
      if (pipe(in) != 0) _exit(70);
      if (non_blocking) fcntl(in[0], F_SETFL, O_NONBLOCK);
      con.in_fd = in[0];
      input.write_fd = in[1];
      input.timer = !non_blocking;
      struct sigaction sa {};
      sa.sa_handler = [](int) {};
      sigaction(SIGALRM, &sa, nullptr);
      con.clock.context = &input;
      con.clock.wait_for_input = [](void* context, int, int) {
        auto& s = *static_cast<SlowInput*>(context);
        itimerval timer{};
        ++s.waits;
        if (s.waits == 1) {
          timer.it_value.tv_usec = timer.it_interval.tv_usec = 10000;
          if (s.timer) setitimer(ITIMER_REAL, &timer, nullptr);
        } else if (s.waits == 2) {
          setitimer(ITIMER_REAL, &timer, nullptr);  // off
          test::WriteAllTo(s.write_fd, "k");
        } else if (s.waits == 3) {
          close(s.write_fd);
        } else {
          _exit(71);  // still reading after the end
        }
        return 1;
      };
      WriteInt(con, GetKey(con));
      WriteText(con, " after waits: ");
      WriteInt(con, input.waits);
      (void)GetKey(con);
      _exit(0);
    });
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.out, "107 after waits: 2^C\r\n");
  }
}

TEST(ConsoleGetMenuKey, AnExtendedKeyIsOneKeyWhoseScanCodeIsDropped) {
  // Delete, F10, x, Up, F2 (SS3 form), y.
  test::ConsoleCapture pc("\x1b[3~\x1b[21~x\x1b[A\x1bOQy");
  EXPECT_EQ(GetMenuKey(pc.con), kKeyExtended);
  EXPECT_EQ(GetMenuKey(pc.con), kKeyExtended);
  EXPECT_EQ(GetMenuKey(pc.con), 'x');
  // GetKey still gives both codes.
  EXPECT_EQ(GetKey(pc.con), kKeyExtended);
  EXPECT_EQ(GetKey(pc.con), kScanUp);
  EXPECT_EQ(GetMenuKey(pc.con), kKeyExtended);
  EXPECT_EQ(GetMenuKey(pc.con), 'y');
}

}  // namespace
}  // namespace vt
