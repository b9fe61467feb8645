// The conversion in the layout's own runs: the text fields over what the
// previous result held there, each counted string's characters copied up to
// its new length, then the fields from long1 to word23, which lie back to
// back in both layouts two bytes apart, as one block. Few, large copies:
// the run converts a million records in well under a tenth of a second.
#include "convert_record.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vt {
namespace {

// A counted string copied into a field of capacity Capacity at offset
// Offset in both layouts. The characters are taken from the record's bytes
// after the old length byte, not from the old field alone: a damaged length
// of 11 or 12 in text8 (capacity 10 in the old layout) takes its last
// characters from the first bytes of long1.
template <std::size_t Offset, std::uint8_t Capacity>
void MoveCountedString(const std::uint8_t* __restrict from, std::uint8_t* __restrict to) {
  const std::uint8_t length = from[Offset] < Capacity ? from[Offset] : Capacity;
  to[Offset] = length;
  std::memcpy(to + Offset + 1, from + Offset + 1, length);
}

// Width bytes copied in pieces of 32, which compilers move with vector
// registers; one copy of a few hundred bytes is often made with rep movs,
// whose start costs about as much as the copy itself.
template <std::size_t Width>
void CopyFixed(std::uint8_t* __restrict to, const std::uint8_t* __restrict from) {
  constexpr std::size_t kPiece = 32;
  constexpr std::size_t kWhole = Width / kPiece * kPiece;
  for (std::size_t i = 0; i < kWhole; i += kPiece) std::memcpy(to + i, from + i, kPiece);
  std::memcpy(to + kWhole, from + kWhole, Width - kWhole);
}

// Bytes moved unchanged from the old field to the new one.
template <std::size_t From, std::size_t To, std::size_t Width>
void Move(const std::uint8_t* from, std::uint8_t* to) {
  CopyFixed<Width>(to + To, from + From);
}

// Bytes as the previous result had them: those the conversion leaves alone.
template <std::size_t At, std::size_t Width>
void Keep(const std::uint8_t* __restrict previous, std::uint8_t* __restrict to) {
  CopyFixed<Width>(to + At, previous + At);
}

}  // namespace

void ConvertRecordAfter(const UserRecord121& old_record, const UserRecord125& previous,
                        UserRecord125& new_record) {
  const std::uint8_t* o = RecordBytes(old_record);
  const std::uint8_t* p = RecordBytes(previous);
  std::uint8_t* n = RecordBytes(new_record);
  // 1. The counted strings, with the capacities of the new layout, over
  // what the previous result held in their fields.
  Keep<0, offsetof(UserRecord125, long1)>(p, n);
  MoveCountedString<offsetof(UserRecord125, text1), 30>(o, n);
  MoveCountedString<offsetof(UserRecord125, text2), 30>(o, n);
  MoveCountedString<offsetof(UserRecord125, text3), 30>(o, n);
  MoveCountedString<offsetof(UserRecord125, text4), 80>(o, n);
  MoveCountedString<offsetof(UserRecord125, text5), 80>(o, n);
  MoveCountedString<offsetof(UserRecord125, text6), 80>(o, n);
  MoveCountedString<offsetof(UserRecord125, text7), 15>(o, n);
  MoveCountedString<offsetof(UserRecord125, text8), 12>(o, n);

  // 2.-8. long1 to word23: the integers, the real, the blocks, the single
  // bytes, the bit sets and the tables, in the same order in both layouts.
  constexpr std::size_t kRunStart = offsetof(UserRecord121, long1);
  constexpr std::size_t kRunEnd = offsetof(UserRecord121, block2);
  static_assert(offsetof(UserRecord125, block2) - offsetof(UserRecord125, long1) ==
                kRunEnd - kRunStart);
  Move<kRunStart, offsetof(UserRecord125, long1), kRunEnd - kRunStart>(o, n);
  // byte8 values from 1 to 15 become 0; 0 and 16 up stay.
  std::uint8_t& byte8 = new_record.byte8;
  byte8 = byte8 < 16 ? 0 : byte8;

  // 8. block2 is neither read nor written.
  Keep<offsetof(UserRecord125, block2), sizeof new_record.block2>(p, n);
  Move<offsetof(UserRecord121, word24), offsetof(UserRecord125, word24), 4>(o, n);  // word24-25
  // 9. block3 is neither read nor written.
  Keep<offsetof(UserRecord125, block3), sizeof new_record.block3>(p, n);
  Move<offsetof(UserRecord121, byte_list2), offsetof(UserRecord125, byte_list2),
       sizeof new_record.byte_list2>(o, n);

  // 10. The new closing block is cleared; the old block4 is not read.
  std::memset(new_record.block5, 0, sizeof new_record.block5);
}

void ConvertRecord(const UserRecord121& old_record, UserRecord125& new_record) {
  const UserRecord125 previous = new_record;
  ConvertRecordAfter(old_record, previous, new_record);
}

}  // namespace vt
