// What userconv --check finds in USERS, as the lines it reports: the
// layout and size of the file, a trailing partial record, and every
// release 1.21 record whose counted strings claim more characters than
// their fields hold. Pure: the caller reads the file and writes the lines.
#pragma once

#include <cstdint>
#include <string>

#include "user_record.h"
#include "users_layout.h"

namespace vt {

// Records named one by one; the rest are counted in one line.
inline constexpr std::int64_t kNamedRecords = 20;

// A counted string whose stored length is above its field's capacity.
struct OverlongString {
  const char* field = "";  // the field's name in the record layout: "Text1" ...
  int claimed = 0;         // the stored length
  int holds = 0;           // the field's capacity in the 1.21 layout
};

// The overlong strings of one record, in layout order.
struct OverlongStrings {
  OverlongString strings[8];
  int count = 0;
};

OverlongStrings FindOverlongStrings(const UserRecord121& record);

// The check over the records, fed batch after batch in file order.
struct RecordCheck {
  std::int64_t next_record = 1;     // the number of the next record, counted from 1
  std::int64_t faulty_records = 0;  // records with an overlong string so far
  std::string lines;                // lines found and not yet taken by the caller
};

// Checks count records, the next ones of the file. Appends a line such as
// "record 3: Text1 claims 200 characters, its field holds 30" for each
// overlong string of the first kNamedRecords faulty records.
void CheckRecords(RecordCheck& check, const UserRecord121* records, std::int64_t count);

// The first lines of the report: "USERS: N records of 794 bytes (release
// 1.21)" and, when USERS ends in a partial record, "USERS ends with B
// bytes that are not a whole record"; or "USERS: N records of 797 bytes
// (release 1.25): converted already" alone.
std::string ShapeLines(const UsersShape& shape);

// The last line, "and N more records", when more records were faulty than
// were named; otherwise empty.
std::string ClosingLines(const RecordCheck& check);

// Whether the report holds a finding (status 1): a 1.25 file, a partial
// record, or an overlong string.
bool FoundAnything(const UsersShape& shape, const RecordCheck& check);

// "1 record", "5 records".
std::string RecordsText(std::int64_t n);

}  // namespace vt
