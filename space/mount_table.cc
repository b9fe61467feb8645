#include "mount_table.h"

#include <algorithm>
#include <array>

namespace vt {

namespace {

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// Splits a line at runs of blanks (the kernel writes single spaces; a table
// edited by hand may not).
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
    if (pos > start) fields.push_back(line.substr(start, pos - start));
  }
  return fields;
}

bool IsNetworkType(std::string_view type) {
  constexpr std::array<std::string_view, 4> kNetworkTypes = {"nfs", "nfs4", "cifs", "smb3"};
  return std::find(kNetworkTypes.begin(), kNetworkTypes.end(), type) != kNetworkTypes.end();
}

}  // namespace

std::string UnescapeMountField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && IsOctalDigit(field[i + 1]) &&
        IsOctalDigit(field[i + 2]) && IsOctalDigit(field[i + 3])) {
      const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      if (value <= 255) {
        out.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

std::vector<MountEntry> ParseMountTable(std::string_view text) {
  std::vector<MountEntry> mounts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> fields = SplitFields(text.substr(pos, end - pos));
    if (fields.size() >= 3) {
      mounts.push_back({UnescapeMountField(fields[0]), UnescapeMountField(fields[1]),
                        UnescapeMountField(fields[2])});
    }
    pos = end + 1;
  }
  return mounts;
}

std::vector<std::string> DriveMountPoints(const std::vector<MountEntry>& mounts,
                                          std::size_t max_drives) {
  std::vector<std::string> points = {"/"};
  // The device of "/" is the source of its last mount there: a later mount on
  // "/" hides the earlier ones (rootfs below the real root on older systems).
  std::string root_source;
  for (const MountEntry& m : mounts) {
    if (m.mount_point == "/") root_source = m.source;
  }
  std::vector<std::string_view> seen = {root_source};
  for (const MountEntry& m : mounts) {
    if (points.size() >= max_drives) break;
    if (m.mount_point == "/") continue;
    const bool block_device = m.source.starts_with("/dev/");
    if (!block_device && !IsNetworkType(m.type)) continue;
    if (std::find(seen.begin(), seen.end(), m.source) != seen.end()) continue;
    seen.push_back(m.source);
    points.push_back(m.mount_point);
  }
  return points;
}

}  // namespace vt
