#include "check_run.h"

#include <algorithm>
#include <cstdint>

#include "users_file.h"

namespace vt {
namespace {

// Each place that can fail has its own location in the failure report.
constexpr FailSite kSiteOpenUsers{0x0002, 0x0052};
constexpr FailSite kSiteSizeUsers{0x0002, 0x0067};
constexpr FailSite kSiteReadUsers{0x0002, 0x00A4};

// About 128 KiB a read: the check's records are only tested, not kept, so
// a smaller batch than the conversion's serves it as well.
constexpr std::int64_t kCheckBatchRecords = (std::int64_t{1} << 17) / kUserRecord121Size;

}  // namespace

void RunCheck(UsersCheck& run) {
  ReportOnStandardError(run.console);  // the findings are standard output
  bool opened = false;
  const IoStatus open_status = OpenUsers(run.users, run.force, run.shape, opened);
  if (!open_status.ok()) {
    ReportRunTimeFailure(run.console, open_status, opened ? kSiteSizeUsers : kSiteOpenUsers);
  }
  WriteUtf8(run.console, ShapeLines(run.shape));
  if (run.shape.layout == UsersLayout::kRelease125) EndProgram(run.console, 1);

  run.buffer.resize(static_cast<std::size_t>(std::min(run.shape.records, kCheckBatchRecords)));
  for (std::int64_t done = 0; done < run.shape.records;) {
    std::int64_t got = 0;
    const IoStatus status = ReadUsersBatch(run.users, run.buffer, done, run.shape.records, got);
    CheckRecords(run.check, run.buffer.data(), got);
    WriteUtf8(run.console, run.check.lines);
    run.check.lines.clear();
    if (!status.ok()) ReportRunTimeFailure(run.console, status, kSiteReadUsers);
    done += got;
  }
  WriteUtf8(run.console, ClosingLines(run.check));
  (void)CloseRecordFile(run.users);  // only read from: its close loses nothing
  EndProgram(run.console, FoundAnything(run.shape, run.check) ? 1 : 0);
}

}  // namespace vt
