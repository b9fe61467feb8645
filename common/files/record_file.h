// RecordFile: a disk file of fixed-size records laid back to back, no header,
// no trailer. Record k begins at byte k * record_size. Every failure comes
// back as an IoStatus with the DOS-style number; nothing here reports or
// exits. Descriptors are opened with O_CLOEXEC and closed by the destructor.
// Only regular files are opened: any other kind of file under the name gives
// 5 before it is opened (see file_kind.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "status.h"

namespace vt {

struct RecordFile {
  int fd = -1;
  int record_size = 0;
  std::string name;

  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  ~RecordFile();
};

bool IsOpen(const RecordFile& f);

// Opens an existing file for reading and writing, positioned at record 0.
// REQUIRES: f is not open.
IoStatus OpenRecordFile(RecordFile& f, std::string_view name, int record_size);

// Opens an existing file for reading only, positioned at record 0.
IoStatus OpenRecordFileForReading(RecordFile& f, std::string_view name, int record_size);

// Creates the file, or empties an existing one, open for reading and writing.
// New files get mode 0666 less the umask.
IoStatus CreateRecordFile(RecordFile& f, std::string_view name, int record_size);

// Reads the next record into buf (record_size bytes). Fewer bytes than a
// whole record gives 100; buf then holds what was read. Retries EINTR.
IoStatus ReadRecord(RecordFile& f, void* buf);

// Reads up to max_records whole records into buf; got is the number of
// whole records read (fewer only at the end of the file). A trailing partial
// record is not counted and is not an error.
IoStatus ReadRecords(RecordFile& f, void* buf, std::int64_t max_records, std::int64_t& got);

// Reads the file from its start into bytes (replacing them): the expected
// length and one byte more, to see whether it grew; where it did, on up to
// limit bytes and one more. over: the file held more than limit bytes
// (bytes then holds limit + 1 of them). A file that grows while it is read
// never costs more memory than that. REQUIRES: 0 <= expected <= limit.
IoStatus ReadFromStart(RecordFile& f, std::int64_t expected, std::int64_t limit, std::string& bytes,
                       bool& over);

// Writes record_size bytes from buf as the next record. A write that puts
// fewer bytes than asked, ENOSPC, EDQUOT, EFBIG and EIO give 101.
IoStatus WriteRecord(RecordFile& f, const void* buf);

// Writes count records from buf back to back, the same failures as above;
// written is the number of whole records written (all count on success).
IoStatus WriteRecords(RecordFile& f, const void* buf, std::int64_t count, std::int64_t& written);

// Moves to the beginning of record k.
IoStatus SeekRecord(RecordFile& f, std::int64_t k);

// The number of whole records (file length / record_size, rounded down).
IoStatus RecordCount(const RecordFile& f, std::int64_t& count);

// The file's length in bytes.
IoStatus FileLength(const RecordFile& f, std::int64_t& bytes);

// True when the read position is at or past the end of the file.
IoStatus AtEndOfFile(const RecordFile& f, bool& at_end);

// Flushes the file's data to the disk (fsync).
IoStatus SyncRecordFile(RecordFile& f);

// Closes the file. Closing a file that is not open gives 103.
IoStatus CloseRecordFile(RecordFile& f);

}  // namespace vt
