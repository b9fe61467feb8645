// Draws what protedit shows as an SVG picture, from a real run: protedit is
// started on a pseudo-terminal in a fresh folder (so it creates its lists
// with the default entry), the keys S and L are typed, and the screen model
// the harness builds from the program's output is drawn cell by cell in
// the PC colours.
//
//   screen_svg PROTEDIT OUT.svg
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "pty_harness.h"
#include "screen_model.h"
#include "test_files.h"

namespace {

using vt::test::Cell;
using vt::test::Screen;

constexpr int kCols = 80;
constexpr double kCellWidth = 8.4;  // 14 px monospace: 0.6 em a character
constexpr double kCellHeight = 18.0;
constexpr double kPad = 14.0;
constexpr const char* kBackground = "#000000";

// The PC text colours as a VGA text screen shows them; -1 (the terminal's
// own colour) is light grey.
const char* Rgb(int colour) {
  static const char* const kPalette[16] = {
      "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
      "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
  return colour >= 0 && colour < 16 ? kPalette[colour] : kPalette[7];
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

void AppendEscaped(std::string& out, char32_t ch) {
  switch (ch) {
    case U'&': out += "&amp;"; break;
    case U'<': out += "&lt;"; break;
    case U'>': out += "&gt;"; break;
    default: AppendUtf8(out, ch);
  }
}

// The single-line box characters the list screen uses, as the arms they
// draw from the cell's centre. They are drawn as lines, so the frame joins
// up whatever font the viewer has.
enum Arm : unsigned { kLeft = 1, kRight = 2, kUp = 4, kDown = 8 };

unsigned BoxArms(char32_t ch) {
  switch (ch) {
    case U'\u2500': return kLeft | kRight;                // ─
    case U'\u2502': return kUp | kDown;                   // │
    case U'\u250C': return kRight | kDown;                // ┌
    case U'\u2510': return kLeft | kDown;                 // ┐
    case U'\u2514': return kRight | kUp;                  // └
    case U'\u2518': return kLeft | kUp;                   // ┘
    case U'\u251C': return kUp | kDown | kRight;          // ├
    case U'\u2524': return kUp | kDown | kLeft;           // ┤
    case U'\u252C': return kLeft | kRight | kDown;        // ┬
    case U'\u2534': return kLeft | kRight | kUp;          // ┴
    case U'\u253C': return kLeft | kRight | kUp | kDown;  // ┼
    default: return 0;
  }
}

std::string DrawBox(unsigned arms, double x, double top, const char* colour) {
  const double cx = x + kCellWidth / 2;
  const double cy = top + kCellHeight / 2;
  std::string d;
  char seg[96];
  auto line = [&](double x1, double y1, double x2, double y2) {
    std::snprintf(seg, sizeof seg, "M%.1f %.1fL%.1f %.1f", x1, y1, x2, y2);
    d += seg;
  };
  if (arms & kLeft) line(x, cy, cx, cy);
  if (arms & kRight) line(cx, cy, x + kCellWidth, cy);
  if (arms & kUp) line(cx, top, cx, cy);
  if (arms & kDown) line(cx, cy, cx, top + kCellHeight);
  return "<path d=\"" + d + "\" stroke=\"" + colour + "\" stroke-width=\"1.3\" fill=\"none\"/>\n";
}

// One <text> per run of cells of the same colour and blinking, placed at
// its column so the box characters line up whatever the font's advance.
std::string DrawLine(const std::vector<Cell>& line, double top) {
  const double y = top + kCellHeight * 0.78;  // the text's baseline
  std::string out;
  for (std::size_t col = 0; col < line.size(); ++col) {
    if (const unsigned arms = BoxArms(line[col].ch)) {
      out +=
          DrawBox(arms, kPad + kCellWidth * static_cast<double>(col), top, Rgb(line[col].colour));
    }
  }
  std::size_t col = 0;
  while (col < line.size()) {
    std::size_t end = col;
    while (end < line.size() && line[end].colour == line[col].colour &&
           line[end].blink == line[col].blink) {
      ++end;
    }
    // Blanks at either end of a run are left out: the run is placed by its
    // first character, and no renderer has to agree on trailing spaces.
    std::size_t first = col;
    std::size_t last = end;
    auto blank = [&](std::size_t i) { return line[i].ch == U' ' || BoxArms(line[i].ch) != 0; };
    while (first < last && blank(first)) ++first;
    while (last > first && blank(last - 1)) --last;
    if (first < last) {
      std::string text;
      for (std::size_t i = first; i < last; ++i) AppendEscaped(text, blank(i) ? U' ' : line[i].ch);
      char head[200];
      std::snprintf(head, sizeof head,
                    "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\" textLength=\"%.1f\" "
                    "lengthAdjust=\"spacingAndGlyphs\">",
                    kPad + kCellWidth * static_cast<double>(first), y, Rgb(line[col].colour),
                    kCellWidth * static_cast<double>(last - first));
      out += head;
      out += text;
      if (line[col].blink) {
        out +=
            "<animate attributeName=\"opacity\" values=\"1;0\" calcMode=\"discrete\" "
            "dur=\"1.1s\" repeatCount=\"indefinite\"/>";
      }
      out += "</text>\n";
    }
    col = end;
  }
  return out;
}

std::string DrawScreen(const Screen& screen) {
  // Trailing empty lines are not drawn; the cursor line is.
  int rows = static_cast<int>(screen.lines.size());
  while (rows > screen.cursor_row + 1 && vt::test::LineText(screen, rows - 1).empty()) --rows;
  const double width = 2 * kPad + kCellWidth * kCols;
  const double height = 2 * kPad + kCellHeight * rows;
  char head[600];
  std::snprintf(head, sizeof head,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                "viewBox=\"0 0 %.1f %.1f\">\n"
                "<rect width=\"100%%\" height=\"100%%\" rx=\"6\" fill=\"%s\"/>\n"
                "<g font-family=\"'DejaVu Sans Mono','Cascadia Mono',Consolas,monospace\" "
                "font-size=\"14\" xml:space=\"preserve\">\n",
                width, height, width, height, kBackground);
  std::string svg = head;
  for (int row = 0; row < rows; ++row) {
    svg += DrawLine(screen.lines[static_cast<std::size_t>(row)], kPad + kCellHeight * row);
  }
  // The cursor, where protedit waits for the next command key.
  char cursor[200];
  std::snprintf(cursor, sizeof cursor,
                "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"2\" fill=\"%s\"/>\n",
                kPad + kCellWidth * screen.cursor_col,
                kPad + kCellHeight * (screen.cursor_row + 1) - 3, kCellWidth, Rgb(13));
  svg += cursor;
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: screen_svg PROTEDIT OUT.svg\n";
    return 2;
  }
  // The program starts in a fresh folder, so its path must not be relative.
  char* program = realpath(argv[1], nullptr);
  if (program == nullptr) {
    std::cerr << "screen_svg: no program " << argv[1] << "\n";
    return 1;
  }
  vt::test::TempDir dir;
  vt::test::PtyOptions options;
  options.argv = {program};
  std::free(program);
  options.cwd = dir.path;
  options.cols = kCols;
  vt::test::PtyChild child;
  if (!vt::test::StartInPty(child, options)) return 1;

  constexpr std::string_view kMenuEnd = "elete: ";  // the last piece of the menu
  bool ok = vt::test::WaitForOutput(child, "Batch Down: ");
  vt::test::TypeKeys(child, "s");
  ok = ok && vt::test::WaitForOutput(child, kMenuEnd);
  const std::size_t after_first_menu = child.output.size();
  vt::test::TypeKeys(child, "L");
  ok = ok && vt::test::WaitForOutput(child, kMenuEnd, 5000, after_first_menu);
  if (!ok) {
    std::cerr << "screen_svg: protedit did not show its list; it wrote:\n"
              << vt::test::ScreenText(vt::test::RenderScreen(child.output, kCols));
    return 1;
  }
  const Screen screen = vt::test::RenderScreen(child.output, kCols);
  vt::test::TypeKeys(child, "Q");
  vt::test::WaitForExit(child, 5000);

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << DrawScreen(screen);
  out.close();
  if (!out) {
    std::cerr << "screen_svg: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
