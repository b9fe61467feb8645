// Rows of the drive table as the terminal shows them, for end-to-end checks.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen_model.h"

namespace vt::test {

struct ShownCell {
  long long number = 0;
  char unit = '?';
  std::string text;  // "100M"
};

struct ShownRow {
  char letter = '?';
  ShownCell size, used, free;
};

inline bool ParseShownCell(std::string_view text, ShownCell& cell) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() < 2 || std::string_view("KMGT").find(text.back()) == std::string_view::npos) {
    return false;
  }
  cell.unit = text.back();
  cell.text = std::string(text);
  const std::string_view digits = text.substr(0, text.size() - 1);
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), cell.number);
  return error == std::errc() && end == digits.data() + digits.size();
}

// "  C:  │ 1234M  │ ...": false for any other line.
inline bool ParseShownRow(const std::string& line, ShownRow& row) {
  constexpr std::string_view kBar = "│";
  std::vector<std::string> parts;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t bar = line.find(kBar, pos);
    parts.push_back(line.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
    if (bar == std::string::npos) break;
    pos = bar + kBar.size();
  }
  if (parts.size() != 4 || parts[0].size() != 6 || parts[0].compare(0, 2, "  ") != 0 ||
      parts[0].compare(3, 3, ":  ") != 0) {
    return false;
  }
  row.letter = parts[0][2];
  return ParseShownCell(parts[1], row.size) && ParseShownCell(parts[2], row.used) &&
         ParseShownCell(parts[3], row.free);
}

// The rows below the two heading lines (screen lines 0 empty, 1 and 2 heading).
inline std::vector<ShownRow> ShownRows(const Screen& screen) {
  std::vector<ShownRow> rows;
  for (int i = 3; i < static_cast<int>(screen.lines.size()); ++i) {
    ShownRow row;
    if (ParseShownRow(LineText(screen, i), row)) rows.push_back(row);
  }
  return rows;
}

// The cell text a byte count should show: K below 1024K, else M, and the
// next unit for as long as the number rounds to five digits; rounded half up.
inline std::string ExpectedCell(std::int64_t bytes) {
  double value = static_cast<double>(bytes) / 1024.0;
  const char* unit = "KMGT";
  if (value >= 1024.0) {
    value /= 1024.0;
    ++unit;
    while (unit[1] != '\0' && std::floor(value + 0.5) >= 10000) {
      value /= 1024.0;
      ++unit;
    }
  }
  return std::to_string(static_cast<long long>(std::floor(value + 0.5))) + *unit;
}

// The kilobytes a shown cell stands for.
inline double CellKilobytes(const ShownCell& cell) {
  const std::size_t steps = std::string_view("KMGT").find(cell.unit);
  return static_cast<double>(cell.number) * std::pow(1024.0, static_cast<double>(steps));
}

}  // namespace vt::test
