// Text output: code page 437 bytes become their form in the console's
// charset (UTF-8 glyphs, the bytes themselves, ASCII) in Console::out,
// which is written out before key reads, waits and exits (and when it grows
// large), so a screen is a few writes.
#include <cerrno>
#include <charconv>

#include "console.h"
#include "console_colour.h"
#include "console_exit.h"
#include "real_format.h"
#include "sys_io.h"
#include "terminal.h"

namespace vt {
namespace {

constexpr std::size_t kFlushAt = 16384;

void Pad(Console& con, std::size_t length, int width) {
  if (width > 0 && length < static_cast<std::size_t>(width)) {
    ShowColour(con);
    const std::size_t spaces = static_cast<std::size_t>(width) - length;
    con.out.append(spaces, ' ');
    if (con.track_line) {
      TrackScreenText(con.screen_line, std::string_view(con.out).substr(con.out.size() - spaces),
                      con.colour);
    }
  }
}

void AppendShown(Console& con, std::string_view text) {
  for (const char ch : text) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b == 7 || b == 8 || b == 10 || b == 13) {
      con.out.push_back(ch);
      continue;
    }
    if (con.colour != con.shown_colour) ShowColour(con);
    AppendShownByte(con.out, con.charset, b);
  }
  if (con.track_line) TrackScreenText(con.screen_line, text, con.colour);
  if (con.out.size() >= kFlushAt) FlushOutput(con);
}

}  // namespace

void WriteText(Console& con, std::string_view text, int width) {
  if (!con.pending.ok()) return;
  Pad(con, text.size(), width);
  AppendShown(con, text);
}

void WriteChar(Console& con, std::uint8_t ch, int width) {
  const char c = static_cast<char>(ch);
  WriteText(con, std::string_view(&c, 1), width);
}

void WriteData(Console& con, std::string_view text, int width) {
  if (con.charset == Charset::kUtf8) {
    WriteText(con, text, width);
    return;
  }
  std::string shown(text);
  for (char& c : shown) c = static_cast<char>(DataByte(con.charset, static_cast<std::uint8_t>(c)));
  WriteText(con, shown, width);
}

void WriteInt(Console& con, std::int64_t value, int width) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  WriteText(con, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), width);
}

void WriteReal(Console& con, double value, int width, int decimals) {
  WriteText(con, FormatReal(value, decimals), width);
}

void EndLine(Console& con) { WriteText(con, "\r\n"); }

void WriteUtf8(Console& con, std::string_view text) {
  if (!con.pending.ok()) return;
  con.out += text;
  if (con.out.size() >= kFlushAt) FlushOutput(con);
}

int WriteBuffered(Console& con) {
  if (con.out.empty()) return 0;
  if (con.track_line) BeginOutputWrite(con.colour_used);
  const Transfer t = SysWriteFull(con.out_fd, con.out.data(), con.out.size());
  // A write that took nothing ends the loop short with no errno of its own.
  const int err = t.err != 0 ? t.err : t.bytes < con.out.size() ? EIO : 0;
  con.out.clear();
  if (con.track_line) {
    // What the terminal shows now, for the signal paths.
    con.resume.clear();
    AppendScreenLineRedraw(con.resume, con.screen_line, con.escapes ? &con.colour_escapes : nullptr,
                           con.shown_colour, kResumeMax - 128, con.charset);
    EndOutputWrite(con.resume, FreshLineEnding(con.screen_line));
  }
  return err;
}

void FlushOutput(Console& con) {
  if (const int err = WriteBuffered(con); err != 0) ExitOnWriteFailure(con, err);
}

}  // namespace vt
