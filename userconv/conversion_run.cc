#include "conversion_run.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "convert_record.h"
#include "record_check.h"
#include "sys_io.h"
#include "users_file.h"

namespace vt {
namespace {

// Each place that can fail has its own location in the failure report.
constexpr FailSite kSiteCreateUsersNew{0x0001, 0x0031};
constexpr FailSite kSiteOpenUsers{0x0001, 0x0052};
constexpr FailSite kSiteCountUsers{0x0001, 0x0067};
constexpr FailSite kSiteReserveUsersNew{0x0001, 0x0078};
constexpr FailSite kSiteKeepUsersNew{0x0001, 0x0089};
constexpr FailSite kSiteReadUsers{0x0001, 0x00A4};
constexpr FailSite kSiteWriteUsersNew{0x0001, 0x00D9};
constexpr FailSite kSiteCommitUsersNew{0x0001, 0x0112};

// A failure ends the run: the half-written temporary file goes first (in
// place: the old bytes go back), so USERSNEW stays exactly as it was
// before the run.
[[noreturn]] void Fail(ConversionRun& run, const IoStatus& status, FailSite site) {
  AbandonReplacement(run.users_new);
  ReportRunTimeFailure(run.console, status, site);
}

// Converts the count records read into read_buffer straight into
// write_buffer, each after the one before it (the first after new_record),
// so the bytes the conversion leaves alone carry over from record to record
// as through one buffer; new_record then holds the last one.
void ConvertBatch(ConversionRun& run, std::int64_t count) {
  if (count <= 0) return;
  const UserRecord121* from = run.read_buffer.data();
  UserRecord125* to = run.write_buffer.data();
  ConvertRecordAfter(from[0], run.new_record, to[0]);
  for (std::int64_t i = 1; i < count; ++i) ConvertRecordAfter(from[i], to[i - 1], to[i]);
  run.new_record = to[count - 1];
}

// How many of the batch's records the run reached, in record order: all of
// them, or up to and including the one whose write or read failed.
std::int64_t RecordsReached(std::int64_t got, std::int64_t written, const IoStatus& read_status,
                            const IoStatus& write_status) {
  if (!write_status.ok()) return std::min(written, got - 1) + 1;
  return read_status.ok() ? got : got + 1;
}

// The progress lines of the records reached: "User #" before every record
// whose number is a multiple of 10. They come after the batch's file work so
// that a failure shows the lines a run of one record at a time shows, and no
// line of a record the run never got to.
void WriteProgress(ConversionRun& run, std::int64_t reached) {
  for (std::int64_t no = run.record_no; no < run.record_no + reached; ++no) {
    if (no % 10 != 0) continue;
    WriteText(run.console, "User #");
    WriteInt(run.console, no);
    EndLine(run.console);
  }
}

// The batch just written starts on its way to the disk while the next one
// is converted, so the final sync waits for little more than the last
// batch. Only a speed-up: a failure here changes nothing.
void StartWriteback(ConversionRun& run, std::int64_t count) {
  (void)SysStartWriteback(run.users_new.file.fd,
                          static_cast<off_t>(run.record_no * kUserRecord125Size),
                          static_cast<off_t>(count * kUserRecord125Size));
}

// In place, Ctrl-C, SIGTERM, SIGHUP and the other ending signals wait for
// the end of a batch: the old bytes go back, then the signal ends the
// program as it always does.
[[noreturn]] void StopForSignal(ConversionRun& run) {
  AbandonReplacement(run.users_new);
  EndProgram(run.console, 255);  // only if the signal's handler returned
}

// USERS is opened and measured before anything is shown, so that a list
// converted already is refused without a console line and before USERSNEW
// is touched. A failure to open it waits until USERSNEW has been dealt
// with, which is always first.
void StartConversion(ConversionRun& run) {
  bool opened = false;
  const IoStatus users_status = OpenUsers(run.users, run.force, run.shape, opened);
  if (users_status.ok() && run.shape.layout == UsersLayout::kRelease125) {
    WriteNotice(run.console,
                "USERS holds " + RecordsText(run.shape.records) +
                    " of the release 1.25 layout (797 bytes); it is converted already;"
                    " userconv --force converts it as release 1.21 records all the same");
    EndProgram(run.console, 1);
  }

  WriteText(run.console, "This program converts a Vantorel 1.21 userlist to the 1.25 format");
  EndLine(run.console);
  EndLine(run.console);

  IoStatus status = BeginReplacement(run.users_new, "USERSNEW", kUserRecord125Size);
  if (!status.ok()) Fail(run, status, kSiteCreateUsersNew);
  if (!users_status.ok()) Fail(run, users_status, opened ? kSiteCountUsers : kSiteOpenUsers);
  run.record_count = run.shape.records;
  // In place: room for the whole output before the first record (USERSNEW
  // is changed only once it fits), and a copy of the old bytes to put back
  // should the run not finish. A new file needs neither: a full disk fails
  // its writes and it is dropped.
  status = ReserveReplacement(run.users_new, run.record_count * kUserRecord125Size);
  if (!status.ok()) Fail(run, status, kSiteReserveUsersNew);
  status = KeepOldContent(run.users_new);
  if (!status.ok()) Fail(run, status, kSiteKeepUsersNew);
  EndLine(run.console);
}

// Every batch read, converted and written, with its progress lines.
void ConvertAllRecords(ConversionRun& run) {
  run.console.activity = "converting USERS";
  const auto batch = static_cast<std::size_t>(std::min(run.record_count, kBatchRecords));
  run.read_buffer.resize(batch);
  run.write_buffer.resize(batch);
  while (run.record_no < run.record_count) {
    std::int64_t got = 0;
    const IoStatus read_status =
        ReadUsersBatch(run.users, run.read_buffer, run.record_no, run.record_count, got);
    ConvertBatch(run, got);
    std::int64_t written = 0;
    const IoStatus write_status =
        WriteRecords(run.users_new.file, run.write_buffer.data(), got, written);
    if (write_status.ok()) StartWriteback(run, got);
    WriteProgress(run, RecordsReached(got, written, read_status, write_status));
    // The records before a failed read are all written before it in record
    // order, so a failed write among them is the one to report.
    if (!write_status.ok()) Fail(run, write_status, kSiteWriteUsersNew);
    if (!read_status.ok()) Fail(run, read_status, kSiteReadUsers);
    run.record_no += got;
    if (SignalWaits(run.users_new.held)) StopForSignal(run);
  }
}

}  // namespace

void RunConversion(ConversionRun& run) {
  StartConversion(run);
  ConvertAllRecords(run);

  // The progress lines go out before USERSNEW is put in place, so a console
  // that cannot be written (standard output closed) fails the run while
  // USERSNEW is still as it was.
  FlushOutput(run.console);
  IoStatus status = CommitReplacement(run.users_new);
  if (!status.ok()) Fail(run, status, kSiteCommitUsersNew);
  const std::string note = ReplacementNote(run.users_new);
  if (!note.empty()) WriteNotice(run.console, note);
  (void)CloseRecordFile(run.users);  // only read from: its close loses nothing
  if (run.shape.trailing_bytes > 0) {
    WriteNotice(run.console, "the last " + std::to_string(run.shape.trailing_bytes) +
                                 " bytes of USERS are not a whole record; they were not converted");
  }

  EndLine(run.console);
  EndLine(run.console);
  WriteText(run.console, "Note: The file: USERS should be copied to a backup directory.");
  EndLine(run.console);
  WriteText(run.console,
            "      The file: USERSNEW should be renamed to USERS in your BBS directory");
  EndLine(run.console);
  EndProgram(run.console, 0);
}

}  // namespace vt
