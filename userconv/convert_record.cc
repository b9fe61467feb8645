// The conversion written out field by field, in the order of the record
// layout. A version that blended the strings in 16-byte vector pieces was
// at most a few per cent faster end to end (the run is bound by the file
// work), so the plain one is kept.
#include "convert_record.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vt {
namespace {

// A field moved unchanged; both widths must agree.
template <std::size_t N>
void Move(std::uint8_t (&to)[N], const std::uint8_t (&from)[N]) {
  std::memcpy(to, from, N);
}

// A counted string copied into a field of the given capacity. The characters
// are taken from the record's bytes after the old length byte, not from the
// old field alone: a damaged length of 11 or 12 in text8 (capacity 10 in
// the old layout) takes its last characters from the first bytes of long1.
void MoveCountedString(const UserRecord121& old_record, std::size_t old_offset,
                       UserRecord125& new_record, std::size_t new_offset, std::uint8_t capacity) {
  const std::uint8_t* from = RecordBytes(old_record) + old_offset;
  std::uint8_t* to = RecordBytes(new_record) + new_offset;
  const std::uint8_t length = from[0] < capacity ? from[0] : capacity;
  to[0] = length;
  std::memcpy(to + 1, from + 1, length);
}

}  // namespace

void ConvertRecord(const UserRecord121& o, UserRecord125& n) {
  // 1. The counted strings, with the capacities of the new layout.
  MoveCountedString(o, offsetof(UserRecord121, text1), n, offsetof(UserRecord125, text1), 30);
  MoveCountedString(o, offsetof(UserRecord121, text2), n, offsetof(UserRecord125, text2), 30);
  MoveCountedString(o, offsetof(UserRecord121, text3), n, offsetof(UserRecord125, text3), 30);
  MoveCountedString(o, offsetof(UserRecord121, text4), n, offsetof(UserRecord125, text4), 80);
  MoveCountedString(o, offsetof(UserRecord121, text5), n, offsetof(UserRecord125, text5), 80);
  MoveCountedString(o, offsetof(UserRecord121, text6), n, offsetof(UserRecord125, text6), 80);
  MoveCountedString(o, offsetof(UserRecord121, text7), n, offsetof(UserRecord125, text7), 15);
  MoveCountedString(o, offsetof(UserRecord121, text8), n, offsetof(UserRecord125, text8), 12);

  // 2. The integers, the real and the first block.
  Move(n.long1, o.long1);
  Move(n.word1, o.word1);
  Move(n.word2, o.word2);
  Move(n.word3, o.word3);
  Move(n.word4, o.word4);
  Move(n.word5, o.word5);
  Move(n.word6, o.word6);
  Move(n.word7, o.word7);
  Move(n.real1, o.real1);
  Move(n.block1, o.block1);
  Move(n.word8, o.word8);
  Move(n.word9, o.word9);
  Move(n.word10, o.word10);
  Move(n.word11, o.word11);
  Move(n.word12, o.word12);
  Move(n.word_list1, o.word_list1);

  // 3. The first eight single bytes.
  n.byte1 = o.byte1;
  n.byte2 = o.byte2;
  n.byte3 = o.byte3;
  n.byte4 = o.byte4;
  n.byte5 = o.byte5;
  n.byte6 = o.byte6;
  n.byte7 = o.byte7;
  n.byte8 = o.byte8;

  // 4. byte8 values from 1 to 15 become 0; 0 and 16 up stay.
  if (n.byte8 < 16) n.byte8 = 0;

  // 5.
  n.byte9 = o.byte9;
  Move(n.word13, o.word13);
  Move(n.word14, o.word14);
  Move(n.word15, o.word15);
  Move(n.word16, o.word16);
  Move(n.word17, o.word17);
  Move(n.long2, o.long2);
  Move(n.long3, o.long3);
  Move(n.word18, o.word18);
  Move(n.word19, o.word19);
  Move(n.word20, o.word20);
  n.byte10 = o.byte10;
  n.byte11 = o.byte11;
  n.byte12 = o.byte12;
  n.byte13 = o.byte13;
  n.byte14 = o.byte14;

  // 6. The bit sets.
  Move(n.set1, o.set1);
  Move(n.set2, o.set2);
  Move(n.set3, o.set3);
  Move(n.set4, o.set4);

  // 7.
  Move(n.word21, o.word21);
  Move(n.word_table1, o.word_table1);
  Move(n.byte_list1, o.byte_list1);

  // 8. block2 is neither read nor written.
  Move(n.word22, o.word22);
  Move(n.word23, o.word23);
  Move(n.word24, o.word24);
  Move(n.word25, o.word25);

  // 9. block3 is neither read nor written.
  Move(n.byte_list2, o.byte_list2);

  // 10. The new closing block is cleared; the old block4 is not read.
  std::memset(n.block5, 0, sizeof n.block5);
}

}  // namespace vt
