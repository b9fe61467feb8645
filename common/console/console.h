// The text console shared by the three programs: the sixteen PC colours,
// code page 437 text output, key, line and number input, waiting, and the
// ways a program ends (normal end, run-time failure report, Ctrl-C, signals).
//
// Output is buffered in the Console and flushed before every key read,
// every wait and every exit. Text is code page 437 bytes; each byte is shown
// in the console's charset (charset.h: its Unicode glyph in UTF-8, the byte
// itself, or ASCII), and only 7, 8, 10 and 13 act as controls.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "charset.h"
#include "colour.h"
#include "key_decoder.h"
#include "screen_line.h"
#include "status.h"

namespace vt {

// A place in the code that can fail, shown as XXXX:XXXX in the report.
// Each such place has its own constant value.
struct FailSite {
  std::uint16_t segment;
  std::uint16_t offset;
};

// Colour numbers (PC text colours); add kBlink to make one blink.
inline constexpr std::uint8_t kCyan = 3;
inline constexpr std::uint8_t kRed = 4;
inline constexpr std::uint8_t kLightGrey = 7;
inline constexpr std::uint8_t kLightBlue = 9;
inline constexpr std::uint8_t kLightGreen = 10;
inline constexpr std::uint8_t kLightCyan = 11;
inline constexpr std::uint8_t kLightRed = 12;
inline constexpr std::uint8_t kLightMagenta = 13;
inline constexpr std::uint8_t kYellow = 14;
inline constexpr std::uint8_t kWhite = 15;
inline constexpr std::uint8_t kBlink = 128;

struct ConsoleSetup {
  const char* program_name = "";
  int in_fd = 0;
  int out_fd = 1;
  // Enter raw key mode on a terminal and install the signal paths (Ctrl-C,
  // the ending and fatal signals, Ctrl-Z; terminal.h lists them) and the out-of-memory report
  // (203). Unit tests on pipes turn it off.
  bool take_terminal = true;
  // With take_terminal: false leaves the terminal's modes as they are, for
  // a run that reads no keys; the signal paths are installed all the same.
  bool raw_keys = true;
  // Where the colour escapes come from (TerminfoColourEscapes;
  // FallbackColourEscapes when it does not know the terminal). Null for a program that sets no
  // colour: it writes no colour escape at all and needs no terminfo.
  ColourEscapeLookup colour_escapes = nullptr;
  // How text is written and typed bytes are read (ChosenCharset).
  Charset charset = Charset::kUtf8;
};

// Waits on time, as the system makes them: WaitForInputOrTime gives poll(2)'s
// result for fd (1 input is there, 0 the time passed, -1 with errno);
// SleepMs sleeps, a signal that returns not shortening it.
[[nodiscard]] int WaitForInputOrTime(void* context, int fd, int timeout_ms);
void SleepMs(void* context, std::uint16_t ms);
// The moment ms after now, as clock_nanosleep takes it (tv_nsec below one
// second).
[[nodiscard]] timespec MomentAfterMs(const timespec& now, std::uint16_t ms);

// How the console waits on time: timeout_ms -1 waits for input without a
// limit. The programs keep the system's clock; unit tests put in one that
// records each wait and lets no time pass.
struct ConsoleClock {
  int (*wait_for_input)(void* context, int fd, int timeout_ms) = WaitForInputOrTime;
  void (*sleep_ms)(void* context, std::uint16_t ms) = SleepMs;
  void* context = nullptr;  // handed to both
};

// The console's whole state; one lives for the program's run and is passed
// by reference. Fields are the console's own: programs use the functions.
struct Console {
  const char* program_name = "";
  int in_fd = 0;
  int out_fd = 1;
  Charset charset = Charset::kUtf8;
  bool escapes = false;   // colour escapes are written (a terminal, NO_COLOR unset)
  int colour = -1;        // current colour, -1 while it is the one found at start
  int shown_colour = -1;  // the colour the escapes written so far show
  std::string out;        // output not yet written
  KeyDecoder decoder;
  std::string keys;                 // decoded key codes not yet handed out by GetKey
  std::string previous_line;        // the last line ReadLine gave, for Ctrl-D / Ctrl-F
  IoStatus pending;                 // a failure let pass, reported at the next fatal check
  ColourEscapes colour_escapes;     // the terminal's colour escapes (when escapes)
  ColourState colour_state;         // attributes the escapes written so far left on
  bool colour_used = false;         // an escape was written: reset attributes at exit
  bool skip_exit_handlers = false;  // every end goes through _exit (SkipExitHandlers)
  bool report_on_stderr = false;    // standard output is data (ReportOnStandardError)
  std::string activity;             // what the program is doing, for the out-of-memory line
                                    // ("loading PROT_S.DAT"); empty when nothing in particular
  bool track_line = false;          // output is a terminal the signal paths write to
  ScreenLine screen_line;  // the current screen line, as far as it is buffered (when track_line)
  std::string resume;      // scratch for the text a resume from Ctrl-Z writes
  ConsoleClock clock;      // the Esc timeout and WaitMs go through it
};

// Sets up the console: terminal modes, colour capabilities (terminfo), signal
// paths. No output.
void StartConsole(Console& con, const ConsoleSetup& setup);

// SetColour c: colour c mod 16 for later output, blinking when c >= 16.
void SetColour(Console& con, std::uint8_t c);

// Writes, padded on the left with spaces to width (no padding when the text
// is as wide or wider).
void WriteText(Console& con, std::string_view text, int width = 0);
void WriteChar(Console& con, std::uint8_t ch, int width = 0);
// Writes a record's field as WriteText does, except that in code page 437
// and ASCII its control bytes (0..31, 127) are shown as '?' and never act.
void WriteData(Console& con, std::string_view text, int width = 0);
void WriteInt(Console& con, std::int64_t value, int width = 0);
// Fixed notation with decimals places, no point for 0 decimals, rounded to
// the nearest with halves away from zero (0.5 -> 1, 1.5 -> 2, 1023.5 -> 1024,
// -0.5 -> -1). A negative value that rounds to zero shows as "-0".
void WriteReal(Console& con, double value, int width, int decimals);
// Writes 13, 10.
void EndLine(Console& con);

// Writes text that is UTF-8 already, byte for byte, with no code page 437
// mapping: the non-interactive output of a program (documents, reports),
// whose lines end in 10 alone. The caller makes sure it holds no escapes.
void WriteUtf8(Console& con, std::string_view text);

// Writes out the buffered output. A failed write ends the program with 101
// (report on standard error alone).
void FlushOutput(Console& con);

// One key code, no echo: 0 then the scan code for an extended key. Ctrl-C
// and the end of keyboard input end the program ("^C", status 255).
std::uint8_t GetKey(Console& con);

// One key for a menu or a question, as GetKey reads it, except that an
// extended key is one key: it gives 0 and its scan code is dropped, so the
// next read takes the next key typed.
std::uint8_t GetMenuKey(Console& con);

// An edited line; gives its first n characters. Keys of code 32 up echo and
// are stored (at most 126); Backspace or Ctrl-S erase one, Esc or Ctrl-A
// erase all; Ctrl-D / Ctrl-F bring back one / all further characters of the
// previous line; Enter ends the line with a line end; other keys (extended
// keys whole) are ignored.
std::string ReadLine(Console& con, int n);

// Reads lines with the same editor, skipping empty lines and leading blanks;
// the first word is parsed (see ParseNumberWord), the rest of the line dropped.
struct [[nodiscard]] NumberResult {
  bool ok = false;
  std::int16_t value = 0;
};
NumberResult ReadNumber(Console& con);

// Waits ms milliseconds (output flushed first); 0 returns at once.
void WaitMs(Console& con, std::uint16_t ms);

// Upper-cases the letters a to z; every other code stays as it is.
inline std::uint8_t UpCase(std::uint8_t ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<std::uint8_t>(ch - 32) : ch;
}

// Ends the program normally with status: flush, restore the terminal, exit.
[[noreturn]] void EndProgram(Console& con, int status);

// From now on every end of the program skips the exit handlers (_exit in
// place of exit), for a program that leaves a thread blocked in the kernel:
// nothing at exit may wait for that thread (a leak check stopping every
// thread would).
void SkipExitHandlers(Console& con);

// The run-time failure report: "Runtime error NNN at XXXX:XXXX." and a line
// end on standard output, then "program: context: message" on standard
// error; the terminal is restored and the program ends with the number.
[[noreturn]] void ReportRunTimeFailure(Console& con, const IoStatus& failure, FailSite site);

// From now on the run-time failure report (the out-of-memory one too) goes
// to standard error, its line ending in 10 and followed by its explanation
// line, for a run whose standard output carries data another program reads
// (a document, a report): standard output gets nothing after the data
// written so far. The status stays the report's number.
void ReportOnStandardError(Console& con);

// The standard-error line of a failure ("program: context: message")
// without ending the program, for failures that are reported together.
void WriteFailureLine(Console& con, const IoStatus& status);
// "program: text" on standard error (output flushed first).
void WriteNotice(Console& con, std::string_view text);

// Keeps a failure pending (the last one kept wins). While one is pending,
// output and input do nothing (reads give an empty text or 0).
void KeepPending(Console& con, IoStatus status);
// A fatal check: reports the pending failure, if any.
void CheckPending(Console& con, FailSite site);

}  // namespace vt
