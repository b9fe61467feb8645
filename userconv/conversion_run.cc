#include "conversion_run.h"

#include <cstring>

#include "convert_record.h"

namespace vt {
namespace {

// Each place that can fail has its own location in the failure report.
constexpr FailSite kSiteCreateUsersNew{0x0001, 0x0031};
constexpr FailSite kSiteOpenUsers{0x0001, 0x0052};
constexpr FailSite kSiteCountUsers{0x0001, 0x0067};
constexpr FailSite kSiteReadUsers{0x0001, 0x00A4};
constexpr FailSite kSiteWriteUsersNew{0x0001, 0x00D9};
constexpr FailSite kSiteCommitUsersNew{0x0001, 0x0112};

// A failure ends the run: the half-written temporary file goes first, so
// USERSNEW stays exactly as it was before the run.
[[noreturn]] void Fail(ConversionRun& run, const IoStatus& status, FailSite site) {
  AbandonReplacement(run.users_new);
  ReportRunTimeFailure(run.console, status, site);
}

// Converts one batch of records that has been read into read_buffer and
// writes the results. Progress lines come before each record is taken into
// old_record, as the operator expects them: "User #0" before record 0.
void ConvertBatch(ConversionRun& run, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    if (run.record_no % 10 == 0) {
      WriteText(run.console, "User #");
      WriteInt(run.console, run.record_no);
      EndLine(run.console);
    }
    std::memcpy(&run.old_record, run.read_buffer.data() + i * kUserRecord121Size,
                kUserRecord121Size);
    ConvertRecord(run.old_record, run.new_record);
    // Copied out after every conversion, so the bytes the conversion leaves
    // alone carry over from record to record exactly as in one buffer.
    std::memcpy(run.write_buffer.data() + i * kUserRecord125Size, &run.new_record,
                kUserRecord125Size);
    ++run.record_no;
  }
  IoStatus status = WriteRecords(run.users_new.file, run.write_buffer.data(), count);
  if (!status.ok()) Fail(run, status, kSiteWriteUsersNew);
}

}  // namespace

void RunConversion(ConversionRun& run) {
  WriteText(run.console, "This program converts a Vantorel 1.21 userlist to the 1.25 format");
  EndLine(run.console);
  EndLine(run.console);

  // USERSNEW first, then USERS, which is opened for reading and writing
  // although the run only reads it.
  IoStatus status = BeginReplacement(run.users_new, "USERSNEW", kUserRecord125Size);
  if (!status.ok()) Fail(run, status, kSiteCreateUsersNew);
  status = OpenRecordFile(run.users, "USERS", kUserRecord121Size);
  if (!status.ok()) Fail(run, status, kSiteOpenUsers);
  status = RecordCount(run.users, run.record_count);
  if (!status.ok()) Fail(run, status, kSiteCountUsers);
  EndLine(run.console);

  run.read_buffer.resize(kBatchRecords * kUserRecord121Size);
  run.write_buffer.resize(kBatchRecords * kUserRecord125Size);
  while (run.record_no < run.record_count) {
    std::int64_t want = run.record_count - run.record_no;
    if (want > kBatchRecords) want = kBatchRecords;
    std::int64_t got = 0;
    status = ReadRecords(run.users, run.read_buffer.data(), want, got);
    // A file that shrank under the run is a short read, not a shorter list.
    if (status.ok() && got < want) status = CodeStatus(kErrReadPastEnd, "cannot read USERS");
    if (!status.ok()) Fail(run, status, kSiteReadUsers);
    ConvertBatch(run, got);
  }

  // The progress lines go out before USERSNEW is put in place, so a console
  // that cannot be written (standard output closed) fails the run while
  // USERSNEW is still as it was.
  FlushOutput(run.console);
  status = CommitReplacement(run.users_new);
  if (!status.ok()) Fail(run, status, kSiteCommitUsersNew);
  CloseRecordFile(run.users);

  EndLine(run.console);
  EndLine(run.console);
  WriteText(run.console, "Note: The file: USERS should be copied to a backup directory.");
  EndLine(run.console);
  WriteText(run.console, "      The file: USERSNEW should be renamed to USERS in your BBS directory");
  EndLine(run.console);
  EndProgram(run.console, 0);
}

}  // namespace vt
