// userconv --check's record checks against a plain count over the fields:
// records made from the input (the count, the batch size, then bytes that
// fill the records in turn) are checked batch after batch, and the lines
// found, with the closing line, are exactly those that reading each
// counted string's length byte against its capacity gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "record_check.h"
#include "user_record.h"

namespace {

struct Field {
  const char* name;
  std::size_t offset;  // of the length byte in the 794-byte record
  int capacity;
};

// The counted strings of a release 1.21 record, from its layout.
constexpr Field kFields[] = {
    {"Text1", 0, 30},   {"Text2", 31, 30},  {"Text3", 62, 30},  {"Text4", 93, 80},
    {"Text5", 174, 80}, {"Text6", 255, 80}, {"Text7", 336, 15}, {"Text8", 352, 10},
};

std::string Reference(const std::vector<vt::UserRecord121>& records) {
  std::string lines;
  std::int64_t faulty = 0;
  for (std::size_t r = 0; r < records.size(); ++r) {
    const std::uint8_t* bytes = vt::RecordBytes(records[r]);
    std::string found;
    for (const Field& f : kFields) {
      if (bytes[f.offset] <= f.capacity) continue;
      found += "record " + std::to_string(r + 1) + ": " + f.name + " claims " +
               std::to_string(bytes[f.offset]) + " characters, its field holds " +
               std::to_string(f.capacity) + "\n";
    }
    if (found.empty()) continue;
    if (++faulty <= 20) lines += found;
  }
  if (faulty > 20) {
    lines += "and " + std::to_string(faulty - 20) +
             (faulty == 21 ? " more record\n" : " more records\n");
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t count = data[0];
  const std::size_t batch = data[1] % 16 + 1;
  const std::uint8_t* fill = data + 2;
  const std::size_t fill_size = size - 2;
  std::vector<vt::UserRecord121> records(count);
  std::size_t at = 0;
  for (vt::UserRecord121& record : records) {
    std::uint8_t* bytes = vt::RecordBytes(record);
    for (std::size_t i = 0; i < sizeof record; ++i) {
      bytes[i] = fill_size == 0 ? 0 : fill[at++ % fill_size];
    }
  }
  vt::RecordCheck check;
  std::string got;
  for (std::size_t first = 0; first < count; first += batch) {
    const std::size_t n = count - first < batch ? count - first : batch;
    vt::CheckRecords(check, records.data() + first, static_cast<std::int64_t>(n));
    got += check.lines;
    check.lines.clear();
  }
  got += vt::ClosingLines(check);
  const std::string want = Reference(records);
  if (got != want) {
    std::fprintf(stderr, "fuzz_record_check: the check found\n%s\nthe count over the fields\n%s",
                 got.c_str(), want.c_str());
    std::abort();
  }
  return 0;
}
