// The conversion as the run uses it: the counted strings are blended in
// 16-byte pieces and the fields that move unchanged go as three plain
// copies, so a record costs a few dozen vector operations instead of a
// library call per string. The bytes are those of ConvertRecordPlain.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert_record.h"

namespace vt {
namespace {

// Sixteen bytes in one vector register (SSE2 on x86-64, NEON on arm64).
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

constexpr Bytes16 kLanes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

Bytes16 Load(const std::uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store(std::uint8_t* p, Bytes16 v) { std::memcpy(p, &v, sizeof v); }

// The counted string at offset (the same in both layouts) copied with the
// new capacity: bytes 1 to length taken from the old record, every other
// byte of the pieces written back as the new record held it. The pieces may
// reach past the field; those bytes are held ones too, and each later field
// is written after this one. Like the plain copy, a damaged text8 length
// takes its last characters from the bytes after the old field.
// REQUIRES: offset + 16 * pieces fits in both records.
template <int kCapacity>
void BlendCountedString(const std::uint8_t* from, std::uint8_t* to) {
  constexpr std::size_t kPieces = (kCapacity + 1 + 15) / 16;
  const std::uint8_t length = from[0] < kCapacity ? from[0] : kCapacity;
  const Bytes16 last = Bytes16{} + length;
  for (std::size_t p = 0; p < kPieces; ++p) {
    const std::size_t at = 16 * p;
    const auto take = reinterpret_cast<Bytes16>((kLanes + static_cast<std::uint8_t>(at)) <= last);
    const Bytes16 merged = (Load(from + at) & take) | (Load(to + at) & ~take);
    Store(to + at, merged);
  }
  to[0] = length;
}

}  // namespace

void ConvertRecord(const UserRecord121& old_record, UserRecord125& new_record) {
  const std::uint8_t* o = RecordBytes(old_record);
  std::uint8_t* n = RecordBytes(new_record);

  BlendCountedString<30>(o + 0, n + 0);
  BlendCountedString<30>(o + 31, n + 31);
  BlendCountedString<30>(o + 62, n + 62);
  BlendCountedString<80>(o + 93, n + 93);
  BlendCountedString<80>(o + 174, n + 174);
  BlendCountedString<80>(o + 255, n + 255);
  BlendCountedString<15>(o + 336, n + 336);
  BlendCountedString<12>(o + 352, n + 352);

  // long1 to word23, 2 bytes further on; block2 is neither read nor written.
  constexpr std::size_t kCommon = offsetof(UserRecord121, block2) - offsetof(UserRecord121, long1);
  static_assert(kCommon == 413);
  std::memcpy(n + offsetof(UserRecord125, long1), o + offsetof(UserRecord121, long1), kCommon);
  if (new_record.byte8 < 16) new_record.byte8 = 0;
  // word24 and word25; block3 is neither read nor written.
  std::memcpy(n + offsetof(UserRecord125, word24), o + offsetof(UserRecord121, word24), 4);
  std::memcpy(n + offsetof(UserRecord125, byte_list2), o + offsetof(UserRecord121, byte_list2), 5);
  std::memset(new_record.block5, 0, sizeof new_record.block5);
}

}  // namespace vt
