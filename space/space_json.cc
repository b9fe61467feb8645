#include "space_json.h"

#include "json_text.h"

namespace vt {

namespace {

void AppendCount(std::string& out, const char* name, bool known, std::int64_t bytes) {
  out += ", \"";
  out += name;
  out += "\": ";
  out += known ? std::to_string(bytes) : "null";
}

}  // namespace

std::string DrivesJson(const Drives& drives) {
  std::string out = "{\"drives\": [";
  bool first = true;
  for (char letter = kFirstDriveLetter; letter <= kLastDriveLetter; ++letter) {
    if (!drives.DriveReady(letter)) continue;
    const std::uint8_t number = DriveNumber(letter);
    const std::int64_t total = drives.DriveTotalBytes(number);
    const std::int64_t free = drives.DriveFreeBytes(number);
    out += first ? R"({"drive": ")" : R"(, {"drive": ")";
    first = false;
    out.push_back(letter);
    out += R"(:", "mount": )";
    AppendJsonString(out, drives.DriveMountPoint(letter));
    const std::string type = drives.DriveType(letter);
    out += ", \"type\": ";
    if (type.empty()) {
      out += "null";
    } else {
      AppendJsonString(out, type);
    }
    // -1 is what a failed query gives, as in the table.
    AppendCount(out, "total", total >= 0, total);
    AppendCount(out, "used", total >= 0 && free >= 0, total - free);
    AppendCount(out, "free", free >= 0, free);
    out.push_back('}');
  }
  out += "]}\n";
  return out;
}

}  // namespace vt
