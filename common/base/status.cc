// The one errno table, and the texts for the standard error line.
#include "status.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace vt {

int DosErrorFromErrno(int err, bool writing) {
  switch (err) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kErrPathNotFound;
    case EMFILE:
    case ENFILE: return kErrTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EROFS: return kErrAccessDenied;
    // These give 101 whatever writing says; only EIO depends on it.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrWriteFailed;
    case EIO: return writing ? kErrWriteFailed : kErrReadPastEnd;
    // An err of 0 lands here too: ErrnoStatus(0, ...) is still a failure, code 162.
    default: return kErrOther;
  }
}

// Several errnos share one code (EACCES and EROFS both give 5), so sys_errno is kept to name the
// exact cause.
IoStatus ErrnoStatus(int err, bool writing, std::string context) {
  IoStatus s;
  s.code = DosErrorFromErrno(err, writing);
  s.sys_errno = err;
  s.context = std::move(context);
  return s;
}

IoStatus CodeStatus(int code, std::string context) {
  IoStatus s;
  s.code = code;
  s.context = std::move(context);
  return s;
}

// StatusMessage does not look at plain, so the code that builds the error line must test it.
IoStatus PlainStatus(int code, std::string explanation) {
  IoStatus s = CodeStatus(code, std::move(explanation));
  s.plain = true;
  return s;
}

std::string StatusMessage(const IoStatus& status) {
  // The errno wins over the code: EROFS gives the system's text for it, not "Access denied". The
  // table below serves statuses made without an errno.
  if (status.sys_errno != 0) return std::strerror(status.sys_errno);
  switch (status.code) {
    case 0: return "Success";
    case kErrFileNotFound: return "File not found";
    case kErrPathNotFound: return "Path not found";
    case kErrTooManyFiles: return "Too many open files";
    case kErrAccessDenied: return "Access denied";
    case kErrReadPastEnd: return "Short read: end of file inside a record";
    case kErrWriteFailed: return "Short write: not all bytes were written";
    case kErrFileNotOpen: return "File not open";
    case kErrNotANumber: return "Invalid numeric format";
    case kErrHeapOverflow: return "Heap overflow";
    // Takes kErrOther and every number without a text above, so 162 reads "Input/output error
    // 162".
    default: return "Input/output error " + std::to_string(status.code);
  }
}

}  // namespace vt
