// USERS opened for reading and measured, as the conversion and the check
// both need it before their first record.
#pragma once

#include "record_file.h"
#include "status.h"
#include "users_layout.h"

namespace vt {

// Opens USERS for reading (794-byte records) and gives its shape from its
// length (see ShapeOfUsers). opened tells which step a failure is from.
IoStatus OpenUsers(RecordFile& users, bool force, UsersShape& shape, bool& opened);

}  // namespace vt
