// userconv --check: USERS read from end to end and reported on, one
// finding a line on standard output (see record_check.h); no file is
// written.
#pragma once

#include <vector>

#include "console.h"
#include "record_check.h"
#include "record_file.h"
#include "user_record.h"
#include "users_layout.h"

namespace vt {

// The check's working state, alive from start to exit.
struct UsersCheck {
  Console console;
  bool force = false;  // USERS taken as release 1.21 whatever its length
  RecordFile users;
  UsersShape shape;
  RecordCheck check;
  std::vector<UserRecord121> buffer;  // one batch of records
};

// Checks USERS and ends the program: status 0 when nothing was found, 1
// when anything was; a USERS that cannot be opened or read in full gives
// the run-time failure report (2, 5, 100, ...) on standard error, after the
// lines found so far on standard output.
// REQUIRES: StartConsole has been called on run.console.
[[noreturn]] void RunCheck(UsersCheck& run);

}  // namespace vt
