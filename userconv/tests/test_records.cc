/*
 * Builds user records and USERS images from seeded pseudo-random bytes, so a seed reproduces its
 * data. WellFormedRecord starts from PatternRecord and brings the string lengths into range; the
 * file builders append such records, adding one to the seed for each. ExpectedUsersNew runs an
 * image through ConvertRecord to get the converted file.
 */
#include "test_records.h"

#include <cstring>

#include "convert_record.h"

namespace vt::test {

UserRecord121 PatternRecord(std::uint32_t seed) {
  UserRecord121 record;
  std::uint8_t* bytes = RecordBytes(record);
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (int i = 0; i < kUserRecord121Size; ++i) {
    state = state * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the low bits of such a generator repeat after a few steps;
    // the lowest one just alternates.
    bytes[i] = static_cast<std::uint8_t>(state >> 16);
  }
  return record;
}

UserRecord121 WellFormedRecord(std::uint32_t seed) {
  UserRecord121 record = PatternRecord(seed);
  struct Field {
    std::uint8_t* length;
    int capacity;
  };
  const Field fields[] = {{record.text1, 30}, {record.text2, 30}, {record.text3, 30},
                          {record.text4, 80}, {record.text5, 80}, {record.text6, 80},
                          {record.text7, 15}, {record.text8, 10}};
  // A length already in range stays, others wrap: 200 in a field of 30 becomes 200 % 31 = 14.
  for (const Field& f : fields) *f.length = static_cast<std::uint8_t>(*f.length % (f.capacity + 1));
  return record;
}

void SetCountedString(UserRecord121& record, std::size_t offset, std::string_view text) {
  std::uint8_t* bytes = RecordBytes(record) + offset;
  // The caller must keep text within its field and within 255 characters; neither is checked here.
  bytes[0] = static_cast<std::uint8_t>(text.size());
  std::memcpy(bytes + 1, text.data(), text.size());
}

std::string PatternUsersFile(int count, std::uint32_t seed) {
  std::string file;
  file.reserve(static_cast<std::size_t>(count) * kUserRecord121Size);
  for (int k = 0; k < count; ++k) {
    UserRecord121 record = PatternRecord(seed + static_cast<std::uint32_t>(k));
    file.append(reinterpret_cast<const char*>(RecordBytes(record)), kUserRecord121Size);
  }
  return file;
}

std::string WellFormedUsersFile(int count, std::uint32_t seed) {
  std::string file;
  for (int k = 0; k < count; ++k) {
    const UserRecord121 record = WellFormedRecord(seed + static_cast<std::uint32_t>(k));
    file.append(reinterpret_cast<const char*>(RecordBytes(record)), kUserRecord121Size);
  }
  return file;
}

std::string ExpectedUsersNew(std::string_view users) {
  UserRecord121 old_record;
  // Shared by all records, so bytes that ConvertRecord leaves alone keep their value from one
  // record to the next.
  UserRecord125 new_record{};
  std::string out;
  // 1600 bytes give two records; the last 12 are passed over.
  for (std::size_t at = 0; at + kUserRecord121Size <= users.size(); at += kUserRecord121Size) {
    std::memcpy(&old_record, users.data() + at, kUserRecord121Size);
    ConvertRecord(old_record, new_record);
    out.append(reinterpret_cast<const char*>(RecordBytes(new_record)), kUserRecord125Size);
  }
  return out;
}

}  // namespace vt::test
