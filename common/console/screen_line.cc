// The current screen line, kept as one cell per column so that editing
// (Backspace, space, Backspace) and carriage returns leave what the terminal
// shows, not the bytes that led there.
#include "screen_line.h"

namespace vt {
namespace {

// A line longer than this (many screen rows) is not kept past it.
constexpr std::size_t kMaxCells = 4096;

void Put(ScreenLine& line, char ch, int colour) {
  if (line.column < kMaxCells) {
    if (line.column >= line.cells.size()) {
      line.cells.resize(line.column + 1, ' ');
      line.colours.resize(line.column + 1, static_cast<std::int16_t>(colour));
    }
    line.cells[line.column] = ch;
    line.colours[line.column] = static_cast<std::int16_t>(colour);
  }
  ++line.column;
}

// The escapes from colour shown to colour wanted (-1: attributes reset).
void ChangeColour(std::string& out, const ColourEscapes& escapes, ColourState& state, int wanted) {
  if (wanted < 0) {
    out += escapes.reset;
    state = ColourState{};
  } else {
    out += ColourChange(escapes, state, wanted & 15, wanted >= 16);
  }
}

}  // namespace

void TrackScreenText(ScreenLine& line, std::string_view text, int colour) {
  for (const char ch : text) {
    switch (ch) {
      case '\r': line.column = 0; break;
      case '\n':
        line.cells.clear();
        line.colours.clear();
        break;
      case '\b':
        if (line.column > 0) --line.column;
        break;
      case '\a': break;
      default: Put(line, ch, colour); break;
    }
  }
}

std::string_view FreshLineEnding(const ScreenLine& line) {
  if (!line.cells.empty()) return "\r\n";
  return line.column == 0 ? "" : "\r";
}

void AppendScreenLineRedraw(std::string& out, const ScreenLine& line, const ColourEscapes* escapes,
                            int now_colour, std::size_t max_bytes, Charset charset) {
  const std::size_t start = out.size();
  int shown = -1;
  ColourState state;
  if (!line.cells.empty()) {
    out += "\r\n";
    for (std::size_t i = 0; i < line.cells.size(); ++i) {
      if (escapes != nullptr && line.colours[i] != shown) {
        shown = line.colours[i];
        ChangeColour(out, *escapes, state, shown);
      }
      // Cells hold no control codes.
      AppendShownByte(out, charset, static_cast<std::uint8_t>(line.cells[i]));
    }
    const std::size_t shown_column = line.cells.size() < kMaxCells ? line.cells.size() : kMaxCells;
    if (line.column < shown_column) out.append(shown_column - line.column, '\b');
    if (out.size() - start > max_bytes) {
      out.resize(start);
      shown = -1;
      state = ColourState{};
    }
  }
  if (escapes != nullptr && now_colour != shown) ChangeColour(out, *escapes, state, now_colour);
}

}  // namespace vt
