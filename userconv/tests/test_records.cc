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
    bytes[i] = static_cast<std::uint8_t>(state >> 16);
  }
  return record;
}

void SetCountedString(UserRecord121& record, std::size_t offset, std::string_view text) {
  std::uint8_t* bytes = RecordBytes(record) + offset;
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

std::string ExpectedUsersNew(std::string_view users) {
  UserRecord121 old_record;
  UserRecord125 new_record{};
  std::string out;
  for (std::size_t at = 0; at + kUserRecord121Size <= users.size(); at += kUserRecord121Size) {
    std::memcpy(&old_record, users.data() + at, kUserRecord121Size);
    ConvertRecordPlain(old_record, new_record);
    out.append(reinterpret_cast<const char*>(RecordBytes(new_record)), kUserRecord125Size);
  }
  return out;
}

}  // namespace vt::test
