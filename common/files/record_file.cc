// Fixed-size records over a plain descriptor. Every failure is turned into
// an IoStatus here, with a context that names the file for the report.
#include "record_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "file_kind.h"
#include "sys_io.h"

namespace vt {

namespace {

std::string Context(const char* what, const RecordFile& f) {
  return std::string("cannot ") + what + " " + f.name;
}

IoStatus NotOpen(const char* what, const RecordFile& f) {
  return CodeStatus(kErrFileNotOpen, Context(what, f));
}

IoStatus Open(RecordFile& f, std::string_view name, int record_size, int flags, const char* what) {
  // Never leak a descriptor; the caller gave up the file it held.
  if (IsOpen(f)) (void)SysClose(std::exchange(f.fd, -1));
  f.name = std::string(name);
  f.record_size = record_size;
  // Only regular files, reached only through links the look-up accepts: a
  // device or FIFO under the name is never opened, and nothing is created
  // through a link that leads nowhere.
  FileLookup found;
  int fd = -1;
  IoStatus st = LookUpAndOpen(f.name, flags, found, fd, Context(what, f));
  if (!st.ok()) return st;
  if (fd < 0) return ErrnoStatus(ENOENT, false, Context(what, f));
  f.fd = fd;
  return {};
}

IoStatus Write(RecordFile& f, const void* buf, std::size_t n, std::size_t& done) {
  done = 0;
  if (!IsOpen(f)) return NotOpen("write", f);
  const Transfer t = SysWriteFull(f.fd, buf, n);
  done = t.bytes;
  if (t.bytes == n) return {};
  // A partial write followed by EFBIG or ENOSPC reports the errno; a write
  // that merely stopped short has none to give.
  if (t.err != 0) return ErrnoStatus(t.err, true, Context("write", f));
  return CodeStatus(kErrWriteFailed, Context("write", f));
}

}  // namespace

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd(std::exchange(other.fd, -1)),
      record_size(other.record_size),
      name(std::move(other.name)) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) (void)SysClose(fd);  // as the destructor
    fd = std::exchange(other.fd, -1);
    record_size = other.record_size;
    name = std::move(other.name);
  }
  return *this;
}

// A close that must be checked goes through CloseRecordFile; here the file
// is given up on a path that has a failure of its own or wrote nothing.
RecordFile::~RecordFile() {
  if (fd >= 0) (void)SysClose(fd);
}

bool IsOpen(const RecordFile& f) { return f.fd >= 0; }

IoStatus OpenRecordFile(RecordFile& f, std::string_view name, int record_size) {
  return Open(f, name, record_size, O_RDWR, "open");
}

IoStatus OpenRecordFileForReading(RecordFile& f, std::string_view name, int record_size) {
  return Open(f, name, record_size, O_RDONLY, "open");
}

IoStatus CreateRecordFile(RecordFile& f, std::string_view name, int record_size) {
  return Open(f, name, record_size, O_RDWR | O_CREAT | O_TRUNC, "create");
}

IoStatus ReadRecord(RecordFile& f, void* buf) {
  if (!IsOpen(f)) return NotOpen("read", f);
  const auto n = static_cast<std::size_t>(f.record_size);
  const Transfer t = SysReadFull(f.fd, buf, n);
  if (t.bytes == n) return {};
  if (t.err != 0) return ErrnoStatus(t.err, false, Context("read", f));
  return CodeStatus(kErrReadPastEnd, Context("read", f));
}

IoStatus ReadRecords(RecordFile& f, void* buf, std::int64_t max_records, std::int64_t& got) {
  got = 0;
  if (!IsOpen(f)) return NotOpen("read", f);
  if (max_records <= 0) return {};  // mutate: equivalent: for 0, a read of 0 bytes moves nothing
  const auto size = static_cast<std::size_t>(f.record_size);
  const Transfer t = SysReadFull(f.fd, buf, static_cast<std::size_t>(max_records) * size);
  got = static_cast<std::int64_t>(t.bytes / size);
  if (t.err != 0) return ErrnoStatus(t.err, false, Context("read", f));
  // Invariant: the position stays on a record boundary, so a trailing
  // partial record is read again (and found short) by the next ReadRecord.
  const std::size_t partial = t.bytes % size;
  if (partial != 0 && SysLseek(f.fd, -static_cast<off_t>(partial), SEEK_CUR) < 0) {
    return ErrnoStatus(errno, false, Context("read", f));
  }
  return {};
}

IoStatus ReadFromStart(RecordFile& f, std::int64_t expected, std::int64_t limit, std::string& bytes,
                       bool& over) {
  bytes.clear();
  over = false;
  if (!IsOpen(f)) return NotOpen("read", f);
  if (SysLseek(f.fd, 0, SEEK_SET) < 0) return ErrnoStatus(errno, false, Context("read", f));
  const auto most = static_cast<std::size_t>(limit) + 1;
  std::size_t room = static_cast<std::size_t>(expected) + 1;
  std::size_t got = 0;
  for (;;) {
    bytes.resize(room);
    const Transfer t = SysReadFull(f.fd, bytes.data() + got, room - got);
    got += t.bytes;
    if (t.err != 0) return ErrnoStatus(t.err, false, Context("read", f));
    if (got < room) break;  // its end
    if (room == most) {
      over = true;
      break;
    }
    room = std::min(most, room * 2);  // it grew
  }
  bytes.resize(got);
  return {};
}

IoStatus WriteRecord(RecordFile& f, const void* buf) {
  std::size_t done = 0;  // mutate: equivalent: Write sets it before anything else
  return Write(f, buf, static_cast<std::size_t>(f.record_size), done);
}

IoStatus WriteRecords(RecordFile& f, const void* buf, std::int64_t count, std::int64_t& written) {
  written = 0;
  if (count <= 0) {  // mutate: equivalent: for 0, Write moves nothing, with the same result
    return IsOpen(f) ? IoStatus{} : NotOpen("write", f);
  }
  const auto size = static_cast<std::size_t>(f.record_size);
  std::size_t done = 0;
  IoStatus st = Write(f, buf, static_cast<std::size_t>(count) * size, done);
  written = static_cast<std::int64_t>(done / size);
  return st;
}

IoStatus SeekRecord(RecordFile& f, std::int64_t k) {
  if (!IsOpen(f)) return NotOpen("seek in", f);
  if (SysLseek(f.fd, static_cast<off_t>(k * f.record_size), SEEK_SET) < 0) {
    return ErrnoStatus(errno, false, Context("seek in", f));
  }
  return {};
}

IoStatus RecordCount(const RecordFile& f, std::int64_t& count) {
  IoStatus st = FileLength(f, count);
  count /= f.record_size;
  return st;
}

IoStatus FileLength(const RecordFile& f, std::int64_t& bytes) {
  bytes = 0;
  if (!IsOpen(f)) return NotOpen("size", f);
  struct stat st {};
  if (SysFstat(f.fd, st) < 0) return ErrnoStatus(errno, false, Context("size", f));
  bytes = static_cast<std::int64_t>(st.st_size);
  return {};
}

IoStatus AtEndOfFile(const RecordFile& f, bool& at_end) {
  at_end = true;
  if (!IsOpen(f)) return NotOpen("read", f);
  struct stat st {};
  const off_t pos = SysLseek(f.fd, 0, SEEK_CUR);
  if (pos < 0 || SysFstat(f.fd, st) < 0) return ErrnoStatus(errno, false, Context("read", f));
  at_end = pos >= st.st_size;
  return {};
}

IoStatus SyncRecordFile(RecordFile& f) {
  if (!IsOpen(f)) return NotOpen("write", f);
  if (SysFsync(f.fd) < 0) return ErrnoStatus(errno, true, Context("write", f));
  return {};
}

IoStatus CloseRecordFile(RecordFile& f) {
  if (!IsOpen(f)) return NotOpen("close", f);
  const int err = SysClose(std::exchange(f.fd, -1));
  // Data that did not reach the disk shows up here on some file systems.
  if (err != 0 && err != EINTR) return ErrnoStatus(err, true, Context("close", f));
  return {};
}

}  // namespace vt
