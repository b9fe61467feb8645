// Replaces one file the way the programs save a list, for the crash tests:
//   replace_driver unnamed|named PATH RECORDS [hold]
// writes RECORDS records of 107 bytes 'n' as PATH's new content through a
// replacement (named: as on a file system without unnamed files). A file
// with a second hard link is rewritten in place. The console's signal
// paths are installed, as in the programs. With hold it writes "held" on
// standard output once the records are written and waits for a signal
// instead of committing. Exit status 0, or the number of the failure.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "console.h"
#include "replace_file.h"
#include "sys_io.h"

namespace {

constexpr int kRecord = 107;

vt::SysFault NoUnnamedFiles(void*, const vt::SysCallInfo& c) {
  return c.call == vt::SysCall::kOpenUnnamed ? vt::SysFault{EOPNOTSUPP} : vt::SysFault{};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return 2;
  const bool hold = argc == 5 && std::string(argv[4]) == "hold";
  vt::Console con;
  vt::StartConsole(con, {.program_name = "replace_driver", .raw_keys = false});
  if (std::string(argv[1]) == "named") vt::SetSysHook(NoUnnamedFiles);
  const std::int64_t records = std::atoll(argv[3]);
  const std::string content(static_cast<std::size_t>(records) * kRecord, 'n');
  vt::FileReplacement r;
  vt::IoStatus st = vt::BeginReplacement(r, argv[2], kRecord);
  if (st.ok()) st = vt::ReserveReplacement(r, records * kRecord);
  std::int64_t written = 0;
  if (st.ok()) st = vt::WriteRecords(r.file, content.data(), records, written);
  if (st.ok() && hold) {
    if (write(STDOUT_FILENO, "held", 4) != 4) return 3;
    for (;;) pause();
  }
  if (st.ok()) st = vt::CommitReplacement(r);
  return st.code;
}
