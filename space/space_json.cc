/*
 * Builds the JSON object in one string while walking the ready drives, then hands it over in a
 * single call, so nothing is written until the last drive has been visited.
 */
#include "space_json.h"

#include "command_line.h"
#include "json_text.h"

namespace vt {

namespace {

// Starts with a comma, so another member must already stand before it; name goes in unescaped.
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
  ForEachReadyDrive(drives, [&](const ReadyDrive& d) {
    const std::int64_t total = d.total_bytes;
    const std::int64_t free = d.free_bytes;
    out += first ? R"({"drive": ")" : R"(, {"drive": ")";
    first = false;
    out.push_back(d.letter);
    out += R"(:", "mount": )";
    AppendJsonString(out, drives.DriveMountPoint(d.letter));
    const std::string type = drives.DriveType(d.letter);
    out += ", \"type\": ";
    if (type.empty()) {
      out += "null";
    } else {
      AppendJsonString(out, type);
    }
    // -1 is what a failed query gives, as in the table.
    AppendCount(out, "total", total >= 0, total);
    // Needs both counts: total 1000 with a failed free of -1 would otherwise give 1001.
    AppendCount(out, "used", total >= 0 && free >= 0, total - free);
    AppendCount(out, "free", free >= 0, free);
    out.push_back('}');
  });
  // With no ready drive this leaves an empty array, still valid JSON.
  out += "]}\n";
  return out;
}

int WriteDrivesJson(const Drives& drives) {
  return WriteStandardOutput("space", DrivesJson(drives));
}

}  // namespace vt
