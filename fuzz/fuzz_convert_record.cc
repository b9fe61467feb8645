// ConvertRecord on arbitrary 1.21 records, converted into a buffer that holds
// arbitrary bytes from before (a run carries them from record to record).
// Checks on the new record, byte for byte against the old one:
//   - Block5 is all zero;
//   - Byte8 is 0 for an old value below 16, the old value otherwise;
//   - every counted string's length is the old length cut to the 1.25
//     capacity, its characters are the old bytes after the length byte,
//     and the bytes after it keep what the buffer held;
//   - the common fields are moved unchanged, Block2 and Block3 keep what
//     the buffer held, and Block4 of the old record has no effect;
//   - converting the same record twice gives the same bytes.
// Input: the old record (794 bytes), then the buffer's earlier content
// (797 bytes), each padded with zeros when the input is shorter.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convert_record.h"
#include "user_record.h"

namespace {

struct TextField {
  int old_offset;
  int new_offset;
  int capacity;  // in the 1.25 layout
};

constexpr TextField kTexts[] = {
    {0, 0, 30},     {31, 31, 30},   {62, 62, 30},   {93, 93, 80},
    {174, 174, 80}, {255, 255, 80}, {336, 336, 15}, {352, 352, 12},
};

// Byte ranges moved unchanged: [new_begin, new_end) from old_begin.
struct Moved {
  int new_begin;
  int new_end;
  int old_begin;
};

constexpr Moved kMoved[] = {
    {365, 778, 363},  // Long1 to Word23 (Byte8 at 426 checked apart)
    {780, 784, 778},  // Word24, Word25
    {785, 790, 783},  // ByteList2
};

constexpr int kByte8 = 426;
constexpr int kBlock5 = 790;
constexpr int kUntouched[] = {778, 779, 784};  // Block2, Block3

[[noreturn]] void Fail(const char* what, int at) {
  std::fprintf(stderr, "fuzz_convert_record: %s (byte %d of the new record)\n", what, at);
  std::abort();
}

void Fill(std::uint8_t* to, std::size_t n, const std::uint8_t* data, std::size_t size,
          std::size_t from) {
  std::memset(to, 0, n);
  if (from < size) std::memcpy(to, data + from, std::min(n, size - from));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vt::UserRecord121 old_record;
  vt::UserRecord125 before;
  Fill(vt::RecordBytes(old_record), vt::kUserRecord121Size, data, size, 0);
  Fill(vt::RecordBytes(before), vt::kUserRecord125Size, data, size, vt::kUserRecord121Size);

  vt::UserRecord125 converted = before;
  vt::ConvertRecord(old_record, converted);
  const std::uint8_t* o = vt::RecordBytes(old_record);
  const std::uint8_t* b = vt::RecordBytes(before);
  const std::uint8_t* n = vt::RecordBytes(converted);

  for (int i = kBlock5; i < vt::kUserRecord125Size; ++i) {
    if (n[i] != 0) Fail("Block5 is not zero", i);
  }
  const std::uint8_t old_byte8 = old_record.byte8;
  if (n[kByte8] != (old_byte8 < 16 ? 0 : old_byte8)) Fail("Byte8 rule broken", kByte8);

  for (const TextField& t : kTexts) {
    const int want_len = std::min<int>(o[t.old_offset], t.capacity);
    if (n[t.new_offset] != want_len)
      Fail("string length is not the old one cut to capacity", t.new_offset);
    for (int i = 1; i <= t.capacity; ++i) {
      const int at = t.new_offset + i;
      const std::uint8_t want = i <= want_len ? o[t.old_offset + i] : b[at];
      if (n[at] != want)
        Fail(i <= want_len ? "string character differs" : "byte after a string was written", at);
    }
  }
  for (const Moved& m : kMoved) {
    for (int i = m.new_begin; i < m.new_end; ++i) {
      if (i != kByte8 && n[i] != o[m.old_begin + (i - m.new_begin)]) Fail("moved field differs", i);
    }
  }
  for (int i : kUntouched) {
    if (n[i] != b[i]) Fail("Block2 or Block3 was written", i);
  }

  // Block4 has no effect, and a second conversion changes nothing.
  vt::UserRecord121 other_block4 = old_record;
  for (std::uint8_t& byte : other_block4.block4) byte = static_cast<std::uint8_t>(~byte);
  vt::UserRecord125 again = before;
  vt::ConvertRecord(other_block4, again);
  if (std::memcmp(vt::RecordBytes(again), n, vt::kUserRecord125Size) != 0)
    Fail("Block4 changed the result", 0);
  vt::ConvertRecord(old_record, again);
  if (std::memcmp(vt::RecordBytes(again), n, vt::kUserRecord125Size) != 0)
    Fail("second conversion differs", 0);

  return 0;
}
