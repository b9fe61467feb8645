/*
 * Finds counted strings whose stored length exceeds their 1.21 field and words the report. One
 * table of fields drives both a quick yes-or-no test and the detailed search, which runs only for
 * records that will be named. RecordCheck carries the numbering, the fault count and the pending
 * lines from batch to batch, so batches must come in file order and ClosingLines belongs after the
 * last one.
 */
#include "record_check.h"

#include <cstddef>

namespace vt {
namespace {

struct StringField {
  const char* name;
  std::size_t offset;
  int capacity;  // in the 1.21 layout
};

// In layout order, which is also the order of the findings. OverlongStrings has room for exactly
// these eight rows, so a new row needs a larger array there. Text8 holds 10 here, not the 12 of
// release 1.25: a stored 12 is reported.
constexpr StringField kStringFields[] = {
    {"Text1", offsetof(UserRecord121, text1), 30}, {"Text2", offsetof(UserRecord121, text2), 30},
    {"Text3", offsetof(UserRecord121, text3), 30}, {"Text4", offsetof(UserRecord121, text4), 80},
    {"Text5", offsetof(UserRecord121, text5), 80}, {"Text6", offsetof(UserRecord121, text6), 80},
    {"Text7", offsetof(UserRecord121, text7), 15}, {"Text8", offsetof(UserRecord121, text8), 10},
};

// True when any counted string of the record claims more than its field
// holds: the eight length bytes compared without a branch between them, so
// that a file of damaged records costs no mispredicted branch per field.
bool AnyOverlong(const UserRecord121& record) {
  const std::uint8_t* bytes = RecordBytes(record);
  unsigned over = 0;
  for (const StringField& f : kStringFields) {
    over |= static_cast<unsigned>(bytes[f.offset] > f.capacity);
  }
  return over != 0;
}

}  // namespace

OverlongStrings FindOverlongStrings(const UserRecord121& record) {
  OverlongStrings found;
  for (const StringField& f : kStringFields) {
    const int length = RecordBytes(record)[f.offset];
    if (length > f.capacity) found.strings[found.count++] = {f.name, length, f.capacity};
  }
  return found;
}

void CheckRecords(RecordCheck& check, const UserRecord121* records, std::int64_t count) {
  // next_record advances in the loop header, so records skipped by continue are numbered too.
  for (std::int64_t i = 0; i < count; ++i, ++check.next_record) {
    if (!AnyOverlong(records[i])) continue;
    // Counts before comparing: the 20th faulty record is still named, the 21st is only counted.
    if (++check.faulty_records > kNamedRecords) continue;
    const OverlongStrings found = FindOverlongStrings(records[i]);
    for (int k = 0; k < found.count; ++k) {
      const OverlongString& s = found.strings[k];
      check.lines.append("record ")
          .append(std::to_string(check.next_record))
          .append(": ")
          .append(s.field)
          .append(" claims ")
          .append(std::to_string(s.claimed))
          .append(" characters, its field holds ")
          .append(std::to_string(s.holds))
          .append("\n");
    }
  }
}

std::string ShapeLines(const UsersShape& shape) {
  if (shape.layout == UsersLayout::kRelease125) {
    return "USERS: " + RecordsText(shape.records) +
           " of 797 bytes (release 1.25): converted already\n";
  }
  std::string lines = "USERS: " + RecordsText(shape.records) + " of 794 bytes (release 1.21)\n";
  if (shape.trailing_bytes > 0) {
    lines += "USERS ends with " + std::to_string(shape.trailing_bytes) +
             " bytes that are not a whole record\n";
  }
  return lines;
}

std::string ClosingLines(const RecordCheck& check) {
  if (check.faulty_records <= kNamedRecords) return {};
  // With 21 faulty records this is 1, hence the singular.
  const std::int64_t more = check.faulty_records - kNamedRecords;
  return "and " + std::to_string(more) + (more == 1 ? " more record\n" : " more records\n");
}

bool FoundAnything(const UsersShape& shape, const RecordCheck& check) {
  // Tests the count, not check.lines, which the caller may have emptied already.
  return shape.layout == UsersLayout::kRelease125 || shape.trailing_bytes > 0 ||
         check.faulty_records > 0;
}

std::string RecordsText(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " record" : " records");
}

}  // namespace vt
