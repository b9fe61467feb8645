/*
 * Builds fixed-size protocol records as bytes and parses such files back into entries. Each field
 * is a length byte, then the text, then filler up to the field's capacity, so the writing and
 * reading sides must agree on capacities and order.
 */
#include "protocol_records.h"

#include <algorithm>
#include <string_view>

#include <gtest/gtest.h>

#include "test_files.h"

namespace vt::test {

namespace {

void PutField(std::string& out, std::string_view text, int capacity, char filler) {
  out.push_back(static_cast<char>(text.size()));
  out.append(text);
  // text must fit in capacity: the subtraction is unsigned and would wrap to a huge count.
  out.append(static_cast<std::size_t>(capacity) - text.size(), filler);
}

std::string GetField(std::string_view record, int offset, int capacity) {
  // The cast keeps a length byte of 200 from reading as negative; the clamp then cuts it to 12 in
  // a 12-byte field.
  const int length = std::min<int>(static_cast<unsigned char>(record[offset]), capacity);
  return std::string(record.substr(offset + 1, length));
}

}  // namespace

void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{\"" << e.letter << "\", \"" << e.description << "\", \"" << e.program_name << "\", \""
      << e.command_line << "\"}";
}

Entry DefaultEntry() { return {"Z", "DSZ External Zmodem", "DSZ.COM", " port %1 speed %2 sz %3"}; }

std::vector<Entry> NumberedEntries(int n) {
  std::vector<Entry> entries;
  for (int k = 1; k <= n; ++k) {
    const std::string number = std::to_string(k);
    // Letters run B to Z for 1 to 25, then A for 26, and repeat from 27.
    entries.push_back({std::string(1, static_cast<char>('A' + k % 26)),
                       std::string("Protocol ").append(number),
                       std::string("P").append(number).append(".EXE"),
                       std::string(" -").append(number).append(" %1")});
  }
  return entries;
}

std::string RecordBytes(const Entry& e, char filler) {
  std::string out;
  PutField(out, e.letter, 1, filler);
  PutField(out, e.description, 30, filler);
  PutField(out, e.program_name, 12, filler);
  PutField(out, e.command_line, 60, filler);
  return out;
}

std::string RecordsBytes(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) out += RecordBytes(e);
  return out;
}

std::vector<Entry> ReadEntries(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  EXPECT_EQ(bytes.size() % kRecordSize, 0u) << path << " is " << bytes.size() << " bytes";
  std::vector<Entry> entries;
  // EXPECT_EQ does not stop the function, so the bound leaves out a partial record at the end.
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    const std::string_view record = std::string_view(bytes).substr(at, kRecordSize);
    // Each offset is the one before plus its capacity and length byte: 0, 0+2=2, 2+31=33,
    // 33+13=46.
    entries.push_back({GetField(record, 0, 1), GetField(record, 2, 30), GetField(record, 33, 12),
                       GetField(record, 46, 60)});
  }
  return entries;
}

}  // namespace vt::test
