// A test-only program that drives the console on a real terminal for the
// end-to-end tests. The first argument names what it does:
//   keys     colour 10, "ready", then each key as [code] until q
//   colours  a few letters in colours and blinking, then waits for a key
//   line     ReadLine 80, then the line between < and >
//   wait MS  "waiting", WaitMs MS, "done"
//   fail     the run-time failure report of a missing file
//   nohup    keys, started with SIGHUP ignored
//   released terminal given back, "ready", then stopped (as by Ctrl-Z
//            inside an exit path); on resume "resumed" and one key
//   crash HOW  colour 10, "ready", "half" without a line end, then a crash:
//            fault (a write to a page that allows none), overflow (the
//            stack runs out), abort
//   cooked   keys, with the console started without raw keys
//   long-resume N  colour escapes of 300 bytes; "ready", then a line of N
//            x in colour 10, colour 12, then each key as in keys (a resume
//            from Ctrl-Z that shows them is 602 + N bytes)
// Every scenario but fail and crash ends with status 0.
#include <sys/mman.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "console.h"
#include "terminal.h"
#include "terminfo_colour.h"

namespace {

// Each key as [code] until q.
void KeyLoop(vt::Console& con) {
  for (;;) {
    const std::uint8_t key = vt::GetKey(con);
    vt::WriteText(con, "[");
    vt::WriteInt(con, key);
    vt::WriteText(con, "]");
    if (key == 'q') return;
  }
}

void Keys(vt::Console& con) {
  vt::SetColour(con, vt::kLightGreen);
  vt::WriteText(con, "ready");
  vt::EndLine(con);
  KeyLoop(con);
}

void Colours(vt::Console& con) {
  vt::SetColour(con, vt::kLightRed);
  vt::WriteText(con, "R");
  vt::SetColour(con, vt::kLightRed);
  vt::WriteText(con, "r");
  vt::SetColour(con, vt::kYellow);
  vt::WriteText(con, "Y");
  vt::SetColour(con, vt::kLightRed + vt::kBlink);
  vt::WriteText(con, "B");
  vt::SetColour(con, vt::kCyan);
  vt::WriteText(con, "C");
  vt::SetColour(con, 1);
  vt::WriteText(con, "b");
  vt::EndLine(con);
  vt::WriteText(con, "ready");
  vt::EndLine(con);
  vt::GetKey(con);
}

void Line(vt::Console& con) {
  vt::WriteText(con, "ready");
  vt::EndLine(con);
  const std::string line = vt::ReadLine(con, 80);
  vt::WriteText(con, "<" + line + ">");
  vt::EndLine(con);
}

// An exit path has restored the terminal when a Ctrl-Z comes: the resume
// must leave it as found.
void Released(vt::Console& con) {
  vt::RestoreTerminalModes();
  vt::WriteText(con, "ready");
  vt::EndLine(con);
  vt::FlushOutput(con);
  raise(SIGTSTP);
  vt::WriteText(con, "resumed");
  vt::EndLine(con);
  vt::GetKey(con);
}

// Deep enough to overflow any stack; the frame's bytes are used, so the
// recursion is neither folded nor made a loop.
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

void Crash(vt::Console& con, const std::string& how) {
  vt::SetColour(con, vt::kLightGreen);
  vt::WriteText(con, "ready");
  vt::EndLine(con);
  vt::WriteText(con, "half");
  vt::FlushOutput(con);
  if (how == "fault") {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
  } else if (how == "overflow") {
    Recurse(0);
  } else if (how == "abort") {
    std::abort();
  }
}

// ANSI escapes, each colour's padded with zeros to 300 bytes.
bool LongColourEscapes(const char*, int, vt::ColourEscapes& escapes) {
  escapes = vt::AnsiColourEscapes();
  for (std::string& e : escapes.foreground) e.insert(2, 300 - e.size(), '0');
  return true;
}

void LongResume(vt::Console& con, int n) {
  vt::WriteText(con, "ready");
  vt::EndLine(con);
  vt::SetColour(con, vt::kLightGreen);
  vt::WriteText(con, std::string(static_cast<std::size_t>(n), 'x'));
  vt::SetColour(con, vt::kLightRed);
  KeyLoop(con);
}

void Wait(vt::Console& con, int ms) {
  vt::WriteText(con, "waiting");
  vt::EndLine(con);
  vt::WaitMs(con, static_cast<std::uint16_t>(ms));
  vt::WriteText(con, "done");
  vt::EndLine(con);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "nohup") signal(SIGHUP, SIG_IGN);
  vt::Console con;
  vt::StartConsole(
      con, vt::ConsoleSetup{.program_name = "console_driver",
                            .raw_keys = what != "cooked",
                            .colour_escapes = what == "long-resume" ? LongColourEscapes
                                                                    : vt::TerminfoColourEscapes});
  if (what == "keys" || what == "nohup" || what == "cooked") {
    Keys(con);
  } else if (what == "colours") {
    Colours(con);
  } else if (what == "line") {
    Line(con);
  } else if (what == "wait") {
    Wait(con, argc > 2 ? std::atoi(argv[2]) : 0);
  } else if (what == "crash") {
    Crash(con, argc > 2 ? argv[2] : "");
  } else if (what == "long-resume") {
    LongResume(con, argc > 2 ? std::atoi(argv[2]) : 0);
  } else if (what == "released") {
    Released(con);
  } else if (what == "fail") {
    vt::SetColour(con, vt::kYellow);
    vt::ReportRunTimeFailure(con, vt::ErrnoStatus(ENOENT, false, "cannot open USERS"),
                             vt::FailSite{0x0003, 0x01F4});
  }
  vt::EndProgram(con, 0);
}
