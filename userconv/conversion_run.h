// The whole run of userconv: USERS (1.21 records) converted record by record
// into USERSNEW (1.25 records), with progress lines and closing advice.
#pragma once

#include <cstdint>
#include <vector>

#include "console.h"
#include "record_file.h"
#include "replace_file.h"
#include "user_record.h"
#include "users_layout.h"

namespace vt {

// Records read or written per file operation: about 1 MiB each way, so the
// run streams at copy speed in memory that does not grow with the file
// (larger batches no longer fit in the cache and are slower again).
inline constexpr std::int64_t kBatchRecords = (std::int64_t{1} << 20) / kUserRecord125Size;

// The run's working state, alive from start to exit.
struct ConversionRun {
  Console console;
  bool force = false;             // USERS taken as release 1.21 whatever its length
  UsersShape shape;               // what USERS holds, from its length
  UserRecord125 new_record{};     // all zero at start, never cleared between records
  std::int64_t record_count = 0;  // whole records in USERS
  std::int64_t record_no = 0;     // the first record of the batch in hand, from 0
  RecordFile users;
  FileReplacement users_new;  // USERSNEW, written beside it and renamed at the end
  // One batch each way: kBatchRecords records, or the whole file when it is
  // shorter.
  std::vector<UserRecord121> read_buffer;
  std::vector<UserRecord125> write_buffer;
};

// Converts USERS into USERSNEW and ends the program: status 0 when every
// whole record was converted and USERSNEW is in place (a trailing partial
// record is left out, with a line on standard error that says so); status
// 1 with one line on standard error, no console text and USERSNEW
// untouched when USERS holds release 1.25 records (unless force); otherwise the
// run-time failure report (2 USERS missing, 5 access denied, 100 short read,
// 101 write not completed, ...), no further progress or advice lines, and
// USERSNEW as it was before the run. Where USERSNEW is rewritten in place
// (replace_file.h) its old bytes are copied beside it first and put back
// after a failure, Ctrl-C, SIGTERM, SIGHUP or another ending signal (those
// act at the end of the batch in hand).
// REQUIRES: StartConsole has been called on run.console.
[[noreturn]] void RunConversion(ConversionRun& run);

}  // namespace vt
