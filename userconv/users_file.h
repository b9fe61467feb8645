// USERS opened for reading, measured and read batch by batch, as the
// conversion and the check both read it.
#pragma once

#include <cstdint>
#include <vector>

#include "record_file.h"
#include "status.h"
#include "user_record.h"
#include "users_layout.h"

namespace vt {

// Opens USERS for reading (794-byte records) and gives its shape from its
// length (see ShapeOfUsers). opened tells which step a failure is from.
IoStatus OpenUsers(RecordFile& users, bool force, UsersShape& shape, bool& opened);

// Reads the next batch of USERS into buffer: the records from done on, up
// to records (the whole records it held when measured) and at most
// buffer.size(); got gets how many were read. A file that shrank under the
// run is a short read (100, "cannot read USERS"), not a shorter list.
IoStatus ReadUsersBatch(RecordFile& users, std::vector<UserRecord121>& buffer, std::int64_t done,
                        std::int64_t records, std::int64_t& got);

}  // namespace vt
