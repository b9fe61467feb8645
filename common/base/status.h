// Results of file and console operations, carrying the DOS-style error
// numbers that the run-time failure report shows.
#pragma once

#include <string>

namespace vt {

// Error numbers as the board's tools report them.
inline constexpr int kErrFileNotFound = 2;
inline constexpr int kErrPathNotFound = 3;
inline constexpr int kErrTooManyFiles = 4;
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrReadPastEnd = 100;  // short read, EIO on a read
inline constexpr int kErrWriteFailed = 101;  // short write, full disk, EIO on a write
inline constexpr int kErrFileNotOpen = 103;
inline constexpr int kErrNotANumber = 106;
inline constexpr int kErrOther = 162;
inline constexpr int kErrHeapOverflow = 203;  // memory exhausted, or more than a program can hold

// Success (code 0) or a failure with its number and what was being done.
// The happy path allocates nothing: context stays empty.
struct [[nodiscard]] IoStatus {
  int code = 0;         // DOS-style number, 0 on success
  int sys_errno = 0;    // errno behind the failure, 0 when there was none (a short read)
  std::string context;  // "cannot create PROT_S.DAT", for the line on standard error
  bool plain = false;   // context is the whole explanation: no system message follows it

  bool ok() const { return code == 0; }
};

// Maps errno to the DOS-style number. writing selects 101 for EIO on a write
// and 100 for EIO on a read; every unknown errno gives 162. The one table.
int DosErrorFromErrno(int err, bool writing);

// A failed status from errno, with context such as "cannot open USERS".
IoStatus ErrnoStatus(int err, bool writing, std::string context);

// A failed status without an errno (short read 100, short write 101, 103).
IoStatus CodeStatus(int code, std::string context);

// A failed status whose context alone explains it (a list open in another
// editor), so the line on standard error carries no system message.
IoStatus PlainStatus(int code, std::string explanation);

// The system's own message for the status: strerror(sys_errno), or a plain
// description of the number when there is no errno.
std::string StatusMessage(const IoStatus& status);

}  // namespace vt
