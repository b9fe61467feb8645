/*
 * Opens USERS and derives its shape from the size of the open descriptor; if only the sizing
 * fails, opened is already true and shape is left as it was.
 */
#include "users_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "sys_io.h"
#include "user_record.h"

namespace vt {

IoStatus OpenUsers(RecordFile& users, bool force, UsersShape& shape, bool& opened) {
  opened = false;
  IoStatus status = OpenRecordFileForReading(users, "USERS", kUserRecord121Size);
  if (!status.ok()) return status;
  opened = true;
  struct stat st {};
  if (SysFstat(users.fd, st) < 0) return ErrnoStatus(errno, false, "cannot size USERS");
  shape = ShapeOfUsers(static_cast<std::int64_t>(st.st_size), force);
  return {};
}

}  // namespace vt
