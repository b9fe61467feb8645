#include "users_file.h"

#include <sys/stat.h>

#include <algorithm>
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

IoStatus ReadUsersBatch(RecordFile& users, std::vector<UserRecord121>& buffer, std::int64_t done,
                        std::int64_t records, std::int64_t& got) {
  const std::int64_t want = std::min(records - done, static_cast<std::int64_t>(buffer.size()));
  got = 0;
  IoStatus status = ReadRecords(users, buffer.data(), want, got);
  if (status.ok() && got < want) status = CodeStatus(kErrReadPastEnd, "cannot read USERS");
  return status;
}

}  // namespace vt
