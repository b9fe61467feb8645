// The screen model: a small terminal emulator that keeps every line ever
// written (no scrolling off) and the colour of each character, enough to
// check what a program showed and in which of the sixteen PC colours.
#include "screen_model.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vt::test {

namespace {

// ANSI colour index to PC colour number: bits 0 (red) and 2 (blue) swap.
int PcColourFromAnsi(int ansi) { return (ansi & ~5) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

struct Renderer {
  Screen screen;
  int cols;
  int ansi_colour = -1;  // -1: the terminal's default foreground
  bool bold = false;
  bool blink = false;
  bool pending_wrap = false;  // a character sits in the last column
  bool ansi_sys = false;      // RenderAnsiSysScreen: code page 437 bytes, ANSI.SYS's SGR

  int CurrentColour() const {
    if (ansi_colour < 0) return -1;
    int ansi = ansi_colour;
    if (bold && ansi < 8) ansi += 8;  // bold is how 8-colour terminals show bright
    return PcColourFromAnsi(ansi);
  }

  void Put(char32_t ch) {
    // xterm's deferred wrap: the character after one in the last column
    // goes to the next line; CR, LF and BS in between cancel the wrap.
    if (pending_wrap) {
      pending_wrap = false;
      ++screen.cursor_row;
      screen.cursor_col = 0;
    }
    auto& lines = screen.lines;
    if (static_cast<int>(lines.size()) <= screen.cursor_row) lines.resize(screen.cursor_row + 1);
    auto& line = lines[screen.cursor_row];
    if (static_cast<int>(line.size()) <= screen.cursor_col) line.resize(screen.cursor_col + 1);
    line[screen.cursor_col] = Cell{ch, CurrentColour(), blink};
    if (screen.cursor_col == cols - 1) {
      pending_wrap = true;
    } else {
      ++screen.cursor_col;
    }
  }

  void Control(unsigned char c) {
    switch (c) {
      case '\r':
        screen.cursor_col = 0;
        pending_wrap = false;
        break;
      case '\n':
        ++screen.cursor_row;
        pending_wrap = false;
        break;
      case '\b':
        pending_wrap = false;
        if (screen.cursor_col > 0) --screen.cursor_col;
        break;
      case '\t':
        pending_wrap = false;
        screen.cursor_col = std::min(cols - 1, (screen.cursor_col / 8 + 1) * 8);
        break;
      default:  // BEL and the rest change nothing on the screen
        break;
    }
  }

  void Sgr(const std::vector<int>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int p = params[i];
      // ANSI.SYS knows 0, 1, 5 and 30..37 of these; it skips the rest.
      if (ansi_sys && p != 0 && p != 1 && p != 5 && (p < 30 || p > 37)) continue;
      if (p == 0) {
        ansi_colour = -1;
        bold = blink = false;
      } else if (p == 1) {
        bold = true;
      } else if (p == 5 || p == 6) {
        blink = true;
      } else if (p == 22) {
        bold = false;
      } else if (p == 25) {
        blink = false;
      } else if (p >= 30 && p <= 37) {
        ansi_colour = p - 30;
      } else if (p == 39) {
        ansi_colour = -1;
      } else if (p >= 90 && p <= 97) {
        ansi_colour = p - 90 + 8;
      } else if (p == 38 || p == 48) {
        // Extended colours: 5;n or 2;r;g;b. Only a foreground n below 16
        // is one of the sixteen; anything else leaves the colour alone.
        if (i + 2 < params.size() && params[i + 1] == 5) {
          if (p == 38 && params[i + 2] < 16) ansi_colour = params[i + 2];
          i += 2;
        } else if (i + 1 < params.size() && params[i + 1] == 2) {
          i += 4;
        }
      }
    }
  }

  // Handles the escape sequence at out[i] (an ESC); returns the index just
  // past it. An unfinished sequence at the end is swallowed.
  std::size_t Escape(std::string_view out, std::size_t i) {
    const std::size_t n = out.size();
    if (++i >= n) return n;
    const auto kind = static_cast<unsigned char>(out[i]);
    if (kind == '[') {
      std::vector<int> params;
      int value = 0;
      bool have = false;
      bool private_mode = false;
      for (++i; i < n; ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= '0' && c <= '9') {
          value = std::min(value * 10 + (c - '0'), 100000);
          have = true;
        } else if (c == ';' || c == ':') {
          params.push_back(have ? value : 0);
          value = 0;
          have = false;
        } else if (c >= 0x3C && c <= 0x3F) {
          private_mode = true;
        } else if (c >= 0x40 && c <= 0x7E) {
          params.push_back(have ? value : 0);
          if (c == 'm' && !private_mode) Sgr(params);
          return i + 1;
        } else if (c == 0x1b) {
          return i;  // a new escape sequence cuts this one off
        } else if (c == 0x18 || c == 0x1a) {
          return i + 1;  // CAN and SUB cancel it
        } else if (c < 0x20) {
          Control(c);  // other controls act as usual inside it
        }
        // intermediates (0x20-0x2F) are skipped
      }
      return n;
    }
    if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
      // OSC, DCS and friends run to BEL or ST (ESC \).
      for (++i; i < n; ++i) {
        if (out[i] == '\a') return i + 1;
        if (out[i] == '\x1b' && i + 1 < n && out[i + 1] == '\\') return i + 2;
      }
      return n;
    }
    // ESC, intermediates such as ( or #, then one final byte; controls in
    // between act as inside a CSI sequence.
    for (; i < n; ++i) {
      const auto c = static_cast<unsigned char>(out[i]);
      if (c == 0x1b) return i;
      if (c == 0x18 || c == 0x1a) return i + 1;
      if (c < 0x20) {
        Control(c);
      } else if (c > 0x2F) {
        return i + 1;
      }
    }
    return n;
  }

  // Decodes one UTF-8 character at out[i]; a broken one gives U+FFFD and
  // consumes one byte.
  std::size_t Utf8(std::string_view out, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(out[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t cp = 0;
    if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      cp = lead & 0x07;
    } else if (lead >= 0xE0) {
      extra = lead <= 0xEF ? 2 : -1;
      cp = lead & 0x0F;
    } else if (lead >= 0xC2) {
      extra = 1;
      cp = lead & 0x1F;
    } else {
      extra = -1;
    }
    if (extra < 0 || i + extra >= out.size()) {
      Put(U'\uFFFD');
      return i + 1;
    }
    for (int k = 1; k <= extra; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) {
        Put(U'\uFFFD');
        return i + 1;
      }
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    Put(cp);
    return i + 1 + extra;
  }
};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

const Cell* CellAt(const Screen& screen, int row, int col) {
  if (row < 0 || row >= static_cast<int>(screen.lines.size())) return nullptr;
  const auto& line = screen.lines[row];
  if (col < 0 || col >= static_cast<int>(line.size())) return nullptr;
  return &line[col];
}

}  // namespace

namespace {

Screen Render(std::string_view output, int cols, bool ansi_sys) {
  Renderer r;
  r.cols = cols > 0 ? cols : 80;
  r.ansi_sys = ansi_sys;
  std::size_t i = 0;
  while (i < output.size()) {
    const auto c = static_cast<unsigned char>(output[i]);
    if (c == 0x1B) {
      i = r.Escape(output, i);
    } else if (c < 0x20 || c == 0x7F) {
      r.Control(c);
      ++i;
    } else if (c < 0x80 || ansi_sys) {
      r.Put(c);
      ++i;
    } else {
      i = r.Utf8(output, i);
    }
  }
  return r.screen;
}

}  // namespace

Screen RenderScreen(std::string_view output, int cols) { return Render(output, cols, false); }

Screen RenderAnsiSysScreen(std::string_view output, int cols) { return Render(output, cols, true); }

std::string LineText(const Screen& screen, int row) {
  std::string out;
  if (row < 0 || row >= static_cast<int>(screen.lines.size())) return out;
  for (const Cell& cell : screen.lines[row]) AppendUtf8(out, cell.ch);
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::string ScreenText(const Screen& screen) {
  std::string out;
  for (int row = 0; row < static_cast<int>(screen.lines.size()); ++row) {
    out += LineText(screen, row);
    out += '\n';
  }
  return out;
}

int FindLine(const Screen& screen, std::string_view text, int from_row) {
  for (int row = std::max(from_row, 0); row < static_cast<int>(screen.lines.size()); ++row) {
    if (LineText(screen, row).find(text) != std::string::npos) return row;
  }
  return -1;
}

int ColourAt(const Screen& screen, int row, int col) {
  const Cell* cell = CellAt(screen, row, col);
  return cell ? cell->colour : -1;
}

bool BlinkAt(const Screen& screen, int row, int col) {
  const Cell* cell = CellAt(screen, row, col);
  return cell && cell->blink;
}

}  // namespace vt::test
