/*
 * Checks the errno table for reads and writes, then statuses built with and without an errno, and
 * last the wording StatusMessage gives the latter. The table's expected codes are bare numbers, so
 * they do not follow a change to the constants in status.h.
 */
#include "status.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <gtest/gtest.h>

namespace vt {
namespace {

struct ErrnoCase {
  int err;
  int on_read;
  int on_write;
};

TEST(DosErrorFromErrnoTest, MapsTheTable) {
  // Only EIO depends on the direction: 100 on a read, 101 on a write. A full disk (ENOSPC) is 101
  // either way, and errno 0 still gives the failure code 162, not success.
  const ErrnoCase cases[] = {
      {ENOENT, 2, 2},     {ENOTDIR, 3, 3},    {ENAMETOOLONG, 3, 3}, {ELOOP, 3, 3},
      {EMFILE, 4, 4},     {ENFILE, 4, 4},     {EACCES, 5, 5},       {EPERM, 5, 5},
      {EISDIR, 5, 5},     {ETXTBSY, 5, 5},    {EROFS, 5, 5},        {ENOSPC, 101, 101},
      {EDQUOT, 101, 101}, {EFBIG, 101, 101},  {EIO, 100, 101},      {EBADF, 162, 162},
      {EINVAL, 162, 162}, {EEXIST, 162, 162}, {ENXIO, 162, 162},    {0, 162, 162},
  };
  for (const ErrnoCase& c : cases) {
    // All rows share the two checks below, so a failure needs the errno's text to tell which row
    // it was.
    SCOPED_TRACE(std::strerror(c.err));
    EXPECT_EQ(DosErrorFromErrno(c.err, false), c.on_read);
    EXPECT_EQ(DosErrorFromErrno(c.err, true), c.on_write);
  }
}

TEST(IoStatusTest, ErrnoStatusKeepsErrnoAndContext) {
  const IoStatus s = ErrnoStatus(EACCES, true, "cannot create PROT_S.DAT");
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.code, kErrAccessDenied);
  EXPECT_EQ(s.sys_errno, EACCES);
  EXPECT_EQ(s.context, "cannot create PROT_S.DAT");
  EXPECT_EQ(StatusMessage(s), std::strerror(EACCES));
}

TEST(IoStatusTest, CodeStatusHasPlainMessages) {
  for (int code : {kErrReadPastEnd, kErrWriteFailed, kErrFileNotOpen}) {
    const IoStatus s = CodeStatus(code, "cannot read USERS");
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.code, code);
    EXPECT_EQ(s.sys_errno, 0);
    const std::string message = StatusMessage(s);
    EXPECT_FALSE(message.empty());
    // glibc's strerror(0) is "Success", so finding it would mean the zero sys_errno was looked up
    // instead of the code.
    EXPECT_EQ(message.find("Success"), std::string::npos) << message;
  }
  EXPECT_NE(StatusMessage(CodeStatus(kErrReadPastEnd, "")),
            StatusMessage(CodeStatus(kErrWriteFailed, "")));
  EXPECT_TRUE(IoStatus{}.ok());
}

// The words each code without an errno gives after the file's name.
TEST(IoStatusTest, EachCodeHasItsOwnMessage) {
  const std::pair<int, const char*> cases[] = {
      {kErrFileNotFound, "File not found"},
      {kErrPathNotFound, "Path not found"},
      {kErrTooManyFiles, "Too many open files"},
      {kErrAccessDenied, "Access denied"},
      {kErrReadPastEnd, "Short read: end of file inside a record"},
      {kErrWriteFailed, "Short write: not all bytes were written"},
      {kErrFileNotOpen, "File not open"},
      {kErrNotANumber, "Invalid numeric format"},
      {kErrHeapOverflow, "Heap overflow"},
      {162, "Input/output error 162"},
  };
  // The empty context shows that the message comes from the code alone.
  for (const auto& [code, message] : cases) {
    EXPECT_EQ(StatusMessage(CodeStatus(code, "")), message) << code;
  }
}

}  // namespace
}  // namespace vt
