/*
 * Runs the record file functions on real files in a temporary folder, with records of 8 bytes, and
 * judges them by status code, errno and context as well as by the bytes read back from disk
 * without them. Failures come from three sources: the files themselves (missing, partial, a
 * folder), a system call hook that makes a chosen call fail, and a forked child with fewer rights
 * or a file-size limit. A hook acts from its declaration to the end of its scope, so the set-up
 * that must succeed stands before it.
 */
#include "record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "sys_hook_scope.h"
#include "sys_io.h"
#include "test_files.h"

namespace vt {
namespace {

// Small enough to write records out by hand, yet longer than the 2- and 3-byte tails that stand
// for partial records.
constexpr int kSize = 8;

// The test framework builds a new fixture for each test, so names such as DATA can be used again
// without meeting another test's files.
class RecordFileTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.path + "/" + name; }
  test::TempDir dir_;
};

// A whole record of one repeated letter, so a read that starts at the wrong byte or mixes two
// records shows up in the comparison.
std::string Rec(char c) { return std::string(kSize, c); }

TEST_F(RecordFileTest, WritesSeeksAndReadsRecords) {
  RecordFile f;
  ASSERT_TRUE(CreateRecordFile(f, Path("DATA"), kSize).ok());
  ASSERT_TRUE(WriteRecord(f, Rec('a').data()).ok());
  std::int64_t written = 0;
  ASSERT_TRUE(WriteRecords(f, (Rec('b') + Rec('c')).data(), 2, written).ok());
  EXPECT_EQ(written, 2);
  std::int64_t count = 0;
  ASSERT_TRUE(RecordCount(f, count).ok());
  EXPECT_EQ(count, 3);
  bool at_end = false;
  // The three writes left the position at byte 24, which is also the file's size.
  ASSERT_TRUE(AtEndOfFile(f, at_end).ok());
  EXPECT_TRUE(at_end);

  char buf[kSize];
  // Records are numbered from 0, so this moves to byte 8, the start of the b record.
  ASSERT_TRUE(SeekRecord(f, 1).ok());
  ASSERT_TRUE(AtEndOfFile(f, at_end).ok());
  EXPECT_FALSE(at_end);
  ASSERT_TRUE(ReadRecord(f, buf).ok());
  EXPECT_EQ(std::string(buf, kSize), Rec('b'));
  // The read moved the position on to record 2; without seeking back, the write would replace the
  // c record instead of the b record.
  ASSERT_TRUE(SeekRecord(f, 1).ok());
  ASSERT_TRUE(WriteRecord(f, Rec('B').data()).ok());  // overwrite in place
  ASSERT_TRUE(SyncRecordFile(f).ok());
  ASSERT_TRUE(CloseRecordFile(f).ok());
  EXPECT_FALSE(IsOpen(f));
  EXPECT_EQ(test::ReadFileBytes(Path("DATA")), Rec('a') + Rec('B') + Rec('c'));

  // Opened again: at record 0, and nothing is emptied.
  ASSERT_TRUE(OpenRecordFile(f, Path("DATA"), kSize).ok());
  ASSERT_TRUE(ReadRecord(f, buf).ok());
  EXPECT_EQ(std::string(buf, kSize), Rec('a'));
  ASSERT_TRUE(RecordCount(f, count).ok());
  EXPECT_EQ(count, 3);
}

TEST_F(RecordFileTest, CreateEmptiesAnExistingFileAndUsesUmaskForNewOnes) {
  test::WriteFileBytes(Path("OLD"), Rec('x') + Rec('y'));
  RecordFile f;
  ASSERT_TRUE(CreateRecordFile(f, Path("OLD"), kSize).ok());
  std::int64_t count = -1;
  ASSERT_TRUE(RecordCount(f, count).ok());
  EXPECT_EQ(count, 0);

  // The mask belongs to the whole process, so it is put back before any assertion can leave the
  // test. With 022 masked out, a plain create mode of 0666 becomes 0644.
  const mode_t old_mask = umask(022);
  RecordFile g;
  const IoStatus st = CreateRecordFile(g, Path("NEW"), kSize);
  umask(old_mask);
  ASSERT_TRUE(st.ok());
  struct stat info {};
  ASSERT_EQ(stat(Path("NEW").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // The descriptor must not be inherited by a program started with exec.
  EXPECT_EQ(fcntl(g.fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

TEST_F(RecordFileTest, CountIgnoresATrailingPartialRecord) {
  // 19 bytes: two whole records of 8 and 3 bytes over, which the count leaves out.
  test::WriteFileBytes(Path("DATA"), Rec('a') + Rec('b') + "xyz");
  RecordFile f;
  ASSERT_TRUE(OpenRecordFile(f, Path("DATA"), kSize).ok());
  std::int64_t count = 0;
  ASSERT_TRUE(RecordCount(f, count).ok());
  EXPECT_EQ(count, 2);
}

TEST_F(RecordFileTest, ShortReadGives100AndKeepsWhatWasRead) {
  test::WriteFileBytes(Path("DATA"), Rec('a') + "xyz");
  RecordFile f;
  ASSERT_TRUE(OpenRecordFile(f, Path("DATA"), kSize).ok());
  char buf[kSize];
  ASSERT_TRUE(ReadRecord(f, buf).ok());
  // Overwrites the first record, so the xyz found below can only come from the second read.
  std::memset(buf, '.', kSize);
  const IoStatus st = ReadRecord(f, buf);
  EXPECT_EQ(st.code, kErrReadPastEnd);
  // Reaching the end of the file is not a failed system call, so there is no errno to report.
  EXPECT_EQ(st.sys_errno, 0);
  EXPECT_EQ(st.context, "cannot read " + Path("DATA"));
  EXPECT_EQ(std::string(buf, 3), "xyz");
  // The short read used up the 3 remaining bytes, so this one starts at byte 11, where nothing is
  // left.
  EXPECT_EQ(ReadRecord(f, buf).code, kErrReadPastEnd);  // at the very end too
}

TEST_F(RecordFileTest, BulkReadStopsAtWholeRecords) {
  test::WriteFileBytes(Path("DATA"), Rec('a') + Rec('b') + Rec('c') + "xy");
  RecordFile f;
  ASSERT_TRUE(OpenRecordFile(f, Path("DATA"), kSize).ok());
  std::string buf(10 * std::size_t{kSize}, '.');
  std::int64_t got = -1;
  ASSERT_TRUE(ReadRecords(f, buf.data(), 2, got).ok());
  EXPECT_EQ(got, 2);
  EXPECT_EQ(buf.substr(0, 2 * std::size_t{kSize}), Rec('a') + Rec('b'));
  // Ten records are asked for and 10 bytes remain: one whole record and 2 bytes over. Fewer
  // records than asked for is still a success, so callers must look at the count.
  ASSERT_TRUE(ReadRecords(f, buf.data(), 10, got).ok());
  EXPECT_EQ(got, 1);
  EXPECT_EQ(buf.substr(0, kSize), Rec('c'));
  // The partial record is still there for the next read, which finds it short.
  char one[kSize];
  EXPECT_EQ(ReadRecord(f, one).code, kErrReadPastEnd);
}

TEST_F(RecordFileTest, OpenFailuresGiveTheirNumbers) {
  test::WriteFileBytes(Path("PLAIN"), "x");
  ASSERT_EQ(mkdir(Path("DIR").c_str(), 0777), 0);
  struct Case {
    std::string path;
    int code;
    int err;
    std::string context;
  };
  // The first three rows fail in a system call and carry its errno; the 300-character name is
  // longer than a file system allows for one name. The folder is refused for its kind, so its
  // errno is 0 and the context names the kind instead.
  const Case cases[] = {
      {Path("MISSING"), kErrFileNotFound, ENOENT, "cannot open " + Path("MISSING")},
      {Path("PLAIN") + "/INSIDE", kErrPathNotFound, ENOTDIR, "cannot open " + Path("PLAIN/INSIDE")},
      {Path(std::string(300, 'N')), kErrPathNotFound, ENAMETOOLONG,
       "cannot open " + Path(std::string(300, 'N'))},
      {Path("DIR"), kErrAccessDenied, 0, Path("DIR") + " is not a regular file (directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RecordFile f;
    const IoStatus st = OpenRecordFile(f, c.path, kSize);
    EXPECT_EQ(st.code, c.code);
    EXPECT_EQ(st.sys_errno, c.err);
    EXPECT_EQ(st.context, c.context);
    EXPECT_FALSE(IsOpen(f));
  }
  RecordFile f;
  EXPECT_EQ(CreateRecordFile(f, Path("DIR"), kSize).code, kErrAccessDenied);
  // A missing folder gives the same number as a missing file, since both come from ENOENT.
  EXPECT_EQ(CreateRecordFile(f, Path("NODIR/NEW"), kSize).code, kErrFileNotFound);
}

// An I/O error at the open of the file (its folder opened) is a read error
// (100) where the file is opened and a write error (101) where it is
// created.
TEST_F(RecordFileTest, IoErrorAtTheOpenGivesTheNumberOfWhatWasTried) {
  test::WriteFileBytes(Path("DATA"), Rec('a'));
  // The path is compared with the bare name because the file is opened relative to its folder's
  // descriptor. The folder's own open passes another path and goes through, so the fault hits the
  // file alone.
  const test::ScopedSysHook hook([](const SysCallInfo& c) {
    const bool file =
        c.path != nullptr && (c.path == std::string("DATA") || c.path == std::string("NEW"));
    return c.call == SysCall::kOpen && file ? SysFault{EIO} : SysFault{};
  });
  RecordFile f;
  const IoStatus open = OpenRecordFile(f, Path("DATA"), kSize);
  EXPECT_EQ(open.code, kErrReadPastEnd);
  EXPECT_EQ(open.context, "cannot open " + Path("DATA"));
  const IoStatus read = OpenRecordFileForReading(f, Path("DATA"), kSize);
  EXPECT_EQ(read.code, kErrReadPastEnd);
  EXPECT_EQ(read.context, "cannot open " + Path("DATA"));
  const IoStatus create = CreateRecordFile(f, Path("NEW"), kSize);
  EXPECT_EQ(create.code, kErrWriteFailed);
  EXPECT_EQ(create.context, "cannot create " + Path("NEW"));
  EXPECT_FALSE(IsOpen(f));
}

// With standard input closed, descriptor 0 is one like any other: the
// folder's, or (the folder given up for a link's) the file's.
TEST_F(RecordFileTest, OpensWithStandardInputClosed) {
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0777), 0);
  test::WriteFileBytes(Path("sub/DATA"), Rec('a'));
  ASSERT_EQ(symlink("sub/DATA", Path("LINK").c_str()), 0);
  for (const std::string name : {"sub/DATA", "LINK"}) {
    SCOPED_TRACE(name);
    const int saved = dup(0);
    ASSERT_GE(saved, 0);
    // The system hands out the lowest free descriptor, so the next open gets 0. Code that took 0
    // to mean "not open" would fail here.
    close(0);
    RecordFile f;
    const IoStatus st = OpenRecordFileForReading(f, Path(name), kSize);
    char buf[kSize] = {};
    // Read without checking the open first, because leaving the test here would keep standard
    // input closed. On a file that failed to open, this gives a status and no more.
    const IoStatus read = ReadRecord(f, buf);
    (void)CloseRecordFile(f);
    // The record file is closed before this, as dup2 would otherwise close descriptor 0 under it.
    // The expectations wait until standard input is back.
    dup2(saved, 0);
    close(saved);
    EXPECT_TRUE(st.ok()) << st.context;
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(std::string(buf, kSize), Rec('a'));
  }
}

// A FIFO put under the name between the look-up and the open is refused
// once opened, as it would have been before.
TEST_F(RecordFileTest, AFifoSwappedInAtTheOpenIsRefused) {
  const std::string path = Path("USERS");
  test::WriteFileBytes(path, Rec('a'));
  // The hook runs before the real call, so the swap lands after the look-up has seen a regular
  // file and before the open reaches the name. It returns no fault, and the open then goes ahead
  // on the FIFO.
  const test::ScopedSysHook hook([&](const SysCallInfo& c) {
    if (c.call == SysCall::kOpen && c.path != nullptr && c.path == std::string("USERS")) {
      unlink(path.c_str());
      mkfifo(path.c_str(), 0666);
    }
    return SysFault{};
  });
  RecordFile f;
  const IoStatus st = OpenRecordFile(f, path, kSize);
  EXPECT_EQ(st.code, kErrAccessDenied);
  EXPECT_EQ(st.context, path + " is not a regular file (FIFO)");
  EXPECT_FALSE(IsOpen(f));
}

// Run as an unprivileged user, so this holds when the suite runs as root.
TEST_F(RecordFileTest, ReadOnlyFileAndDirectoryGiveAccessDenied) {
  test::WriteFileBytes(Path("RO"), Rec('a'));
  ASSERT_EQ(chmod(Path("RO").c_str(), 0444), 0);
  ASSERT_EQ(mkdir(Path("LOCKED").c_str(), 0555), 0);
  // An expectation that failed in the child would not be seen by the parent, so the body returns a
  // number: the shared error code, or 1 or 2 to tell which check failed. The child leaves through
  // _exit, so it does not run the fixture's destructor and the folder stays for the parent.
  const int code = test::RunInChild({.as_nobody = true}, [&] {
    RecordFile f;
    const IoStatus open = OpenRecordFile(f, Path("RO"), kSize);
    const IoStatus create = CreateRecordFile(f, Path("LOCKED/NEW"), kSize);
    if (open.sys_errno != EACCES || create.sys_errno != EACCES) return 1;
    return open.code == create.code ? open.code : 2;
  });
  EXPECT_EQ(code, kErrAccessDenied);
  EXPECT_EQ(test::ReadFileBytes(Path("RO")), Rec('a'));
}

TEST_F(RecordFileTest, WritePastFileSizeLimitGives101AndCountsTheWholeRecordsWritten) {
  const std::string path = Path("BIG");
  // The limit is 19 bytes: 16 for two records and 3 of the third. The child ignores SIGXFSZ, so
  // the write beyond it returns EFBIG instead of killing the process.
  const int code = test::RunInChild({.file_size_limit = 2 * kSize + 3}, [&] {
    RecordFile f;
    if (!CreateRecordFile(f, path, kSize).ok()) return 1;
    // Two records fit and the third only in part: the rest fails with EFBIG.
    std::int64_t written = -1;
    const IoStatus st =
        WriteRecords(f, (Rec('a') + Rec('b') + Rec('c') + Rec('d')).data(), 4, written);
    if (st.sys_errno != EFBIG) return 2;
    if (written != 2) return 3;
    return st.code;
  });
  EXPECT_EQ(code, kErrWriteFailed);
  // The 3 bytes of the third record stay in the file although the count leaves them out, so a
  // caller that goes on after this failure must allow for a partial record at the end.
  EXPECT_EQ(test::ReadFileBytes(path), Rec('a') + Rec('b') + "ccc");
}

TEST_F(RecordFileTest, FullDiskGives101) {
  RecordFile f;
  ASSERT_TRUE(CreateRecordFile(f, Path("FULL"), kSize).ok());
  // Set after the create, so the file exists and is open when the first write finds no space.
  const test::ScopedSysHook full([](const SysCallInfo& c) {
    return c.call == SysCall::kWrite ? SysFault{ENOSPC} : SysFault{};
  });
  const IoStatus st = WriteRecord(f, Rec('a').data());
  EXPECT_EQ(st.code, kErrWriteFailed);
  EXPECT_EQ(st.sys_errno, ENOSPC);
  EXPECT_EQ(st.context, "cannot write " + Path("FULL"));
}

// An I/O error counts as a write not completed (101) in each operation that
// writes, flushes or closes, and as a read past the end (100) in one that
// reads or asks the size or position; its errno goes with it to the report's
// message. A write that merely stopped short has no errno and still gives 101.
TEST_F(RecordFileTest, EachOperationReportsItsFailureUnderItsOwnNumber) {
  // Static, so the lambdas below can use it without capturing; a lambda that captures could not be
  // turned into the plain function pointer Op. It holds two records, the most that the bulk
  // operations move.
  static char buf[2 * kSize] = {};
  using Op = IoStatus (*)(RecordFile&);
  const Op read_one = [](RecordFile& f) { return ReadRecord(f, buf); };
  const Op bulk_read = [](RecordFile& f) {
    std::int64_t got = 0;
    return ReadRecords(f, buf, 2, got);
  };
  const Op write_one = [](RecordFile& f) { return WriteRecord(f, buf); };
  const Op bulk_write = [](RecordFile& f) {
    std::int64_t written = 0;
    return WriteRecords(f, buf, 2, written);
  };
  const Op count = [](RecordFile& f) {
    std::int64_t n = 0;
    return RecordCount(f, n);
  };
  const Op at_end = [](RecordFile& f) {
    bool end = false;
    return AtEndOfFile(f, end);
  };
  const Op flush = [](RecordFile& f) { return SyncRecordFile(f); };
  const Op close_file = [](RecordFile& f) { return CloseRecordFile(f); };
  struct Case {
    const char* name;
    Op op;
    SysFault fault;
    const char* context;
    int code;
    SysCall call;
  };
  // The call column names the one system call that fails while the operation runs. The end-of-file
  // test has two rows because it needs both the size and the position, and either can fail by
  // itself.
  const Case cases[] = {
      {"read", read_one, {EIO}, "cannot read ", kErrReadPastEnd, SysCall::kRead},
      {"bulk read", bulk_read, {EIO}, "cannot read ", kErrReadPastEnd, SysCall::kRead},
      {"write", write_one, {EIO}, "cannot write ", kErrWriteFailed, SysCall::kWrite},
      {"bulk write", bulk_write, {EIO}, "cannot write ", kErrWriteFailed, SysCall::kWrite},
      {"write stopped short", write_one, {0, 0}, "cannot write ", kErrWriteFailed, SysCall::kWrite},
      {"count", count, {EIO}, "cannot size ", kErrReadPastEnd, SysCall::kFstat},
      {"end of file, size", at_end, {EIO}, "cannot read ", kErrReadPastEnd, SysCall::kFstat},
      {"end of file, position", at_end, {EIO}, "cannot read ", kErrReadPastEnd, SysCall::kLseek},
      {"flush", flush, {EIO}, "cannot write ", kErrWriteFailed, SysCall::kFsync},
      {"close", close_file, {EIO}, "cannot close ", kErrWriteFailed, SysCall::kClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts with its own file object and rewritten content, as the close row gives its
    // file up and the write rows may move the position.
    RecordFile f;
    test::WriteFileBytes(Path("DATA"), Rec('a') + Rec('b'));
    ASSERT_TRUE(OpenRecordFile(f, Path("DATA"), kSize).ok());
    // Declared after the open, which must succeed and may use the same calls, and after f, so the
    // hook is gone before f is destroyed.
    const test::ScopedSysHook hook(
        [&](const SysCallInfo& call) { return call.call == c.call ? c.fault : SysFault{}; });
    const IoStatus st = c.op(f);
    EXPECT_EQ(st.code, c.code);
    EXPECT_EQ(st.sys_errno, c.fault.err);
    EXPECT_EQ(st.context, c.context + Path("DATA"));
  }
  // A close cut short by a signal has still closed the file: no failure.
  RecordFile f;
  ASSERT_TRUE(OpenRecordFile(f, Path("DATA"), kSize).ok());
  const test::ScopedSysHook interrupted([](const SysCallInfo& call) {
    return call.call == SysCall::kClose ? SysFault{EINTR} : SysFault{};
  });
  EXPECT_TRUE(CloseRecordFile(f).ok());
  EXPECT_FALSE(IsOpen(f));
}

TEST_F(RecordFileTest, EveryOperationOnAClosedFileGives103) {
  RecordFile f;
  ASSERT_TRUE(CreateRecordFile(f, Path("DATA"), kSize).ok());
  ASSERT_TRUE(CloseRecordFile(f).ok());
  char buf[kSize] = {};
  std::int64_t n = 0;
  bool at_end = false;
  EXPECT_EQ(ReadRecord(f, buf).code, kErrFileNotOpen);
  EXPECT_EQ(ReadRecords(f, buf, 1, n).code, kErrFileNotOpen);
  EXPECT_EQ(WriteRecord(f, buf).code, kErrFileNotOpen);
  EXPECT_EQ(WriteRecords(f, buf, 1, n).code, kErrFileNotOpen);
  // Even a request for no records is refused: the check for an open file comes before the count is
  // looked at.
  EXPECT_EQ(WriteRecords(f, buf, 0, n).code, kErrFileNotOpen);
  EXPECT_EQ(SeekRecord(f, 0).code, kErrFileNotOpen);
  EXPECT_EQ(RecordCount(f, n).code, kErrFileNotOpen);
  EXPECT_EQ(AtEndOfFile(f, at_end).code, kErrFileNotOpen);
  EXPECT_EQ(SyncRecordFile(f).code, kErrFileNotOpen);
  EXPECT_EQ(CloseRecordFile(f).code, kErrFileNotOpen);
  // A file that was never opened answers like one that was closed.
  RecordFile never_opened;
  EXPECT_EQ(ReadRecord(never_opened, buf).code, kErrFileNotOpen);
  // None of the refused writes reached the file that the descriptor used to belong to.
  EXPECT_EQ(test::ReadFileBytes(Path("DATA")), "");
}

TEST_F(RecordFileTest, MoveHandsOverTheDescriptor) {
  RecordFile a;
  ASSERT_TRUE(CreateRecordFile(a, Path("DATA"), kSize).ok());
  RecordFile b(std::move(a));
  EXPECT_FALSE(IsOpen(a));  // NOLINT(bugprone-use-after-move): the moved-from file must be closed
  // Writing through b shows that the descriptor is still open after the move, not just that a gave
  // it up.
  ASSERT_TRUE(WriteRecord(b, Rec('m').data()).ok());
  RecordFile c;
  // Covers move assignment, where the construction of b covered the move constructor; c holds no
  // file of its own to close first.
  c = std::move(b);
  EXPECT_FALSE(IsOpen(b));  // NOLINT(bugprone-use-after-move): the moved-from file must be closed
  // The descriptor passed through three objects and is closed once, by the last holder.
  EXPECT_TRUE(CloseRecordFile(c).ok());
  EXPECT_EQ(test::ReadFileBytes(Path("DATA")), Rec('m'));
}

}  // namespace
}  // namespace vt
