#include "list_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fail_sites.h"
#include "file_kind.h"
#include "list_check.h"
#include "list_import.h"
#include "list_lock.h"
#include "list_preview.h"
#include "list_shape.h"
#include "list_text.h"
#include "lock_reach.h"
#include "protocol_file.h"
#include "replace_file.h"
#include "shown_text.h"
#include "sys_io.h"

namespace vt {

namespace {

void ErrorLine(const Console& con, const std::string& text) {
  WriteStderrLine(std::string(con.program_name) + ": " + text);
}

// Reads the document, at most one byte more than a document may hold (the
// parse then refuses it), so a huge file costs no more than that. FILE is
// looked up as the board files are (file_kind.h; a pipe or a terminal is
// taken too): a link or hard link the rules refuse ends the run through
// the report (5), before a byte of it is read. False, the line written,
// when it cannot be read.
bool ReadDocument(Console& con, std::string_view file, const std::string& source,
                  std::string& text) {
  const bool from_stdin = file.empty() || file == "-";
  int fd = STDIN_FILENO;
  Transfer t;
  if (!from_stdin) {
    FileLookup found;
    const IoStatus st = LookUpAndOpenFile(file, FileKinds::kStreamsToo, O_RDONLY, found, fd);
    if (st.plain) ReportRunTimeFailure(con, st, kSiteImportDocument);
    if (fd < 0) t.err = st.sys_errno != 0 ? st.sys_errno : ENOENT;
  }
  if (fd >= 0) {
    text.resize(kMaxDocumentBytes + 1);
    t = SysReadFull(fd, text.data(), text.size());
    text.resize(t.bytes);
    if (!from_stdin) (void)SysClose(fd);  // only read
  }
  if (t.err != 0) ErrorLine(con, "cannot read " + source + ": " + std::strerror(t.err));
  return t.err == 0;
}

// The whole content of the list file name: a regular file (a device or a
// FIFO under its name is refused, not opened), read only. A list longer
// than the editor takes is refused before a byte of it is read, and one
// that grows past that while it is read is refused as it is reached. With
// reach_notice, it gets the list's LockReachNotice.
IoStatus ReadListBytes(const std::string& name, std::string& bytes,
                       std::string* reach_notice = nullptr) {
  RecordFile f;
  IoStatus st = OpenRecordFileForReading(f, name, kEntrySize);
  if (!st.ok()) return st;
  if (reach_notice != nullptr) *reach_notice = LockReachNotice(name, f.fd, LockRefused(f.fd));
  std::int64_t length = 0;
  st = FileLength(f, length);
  if (!st.ok()) return st;
  if (length > kMaxListBytes) return TooManyEntries(name, length / kEntrySize);
  bool over = false;
  st = ReadFromStart(f, length, kMaxListBytes, bytes, over);
  if (!st.ok() || !over) return st;
  bytes.clear();
  // The count as it is now, and at least what was read.
  if (!FileLength(f, length).ok()) length = 0;
  return TooManyEntries(name, std::max<std::int64_t>(length / kEntrySize, kMaxEntries + 1));
}

}  // namespace

int ExportList(Console& con, std::string_view list) {
  ReportOnStandardError(con);  // the document is standard output
  const std::string name(list);
  std::string bytes;
  const IoStatus st = ReadListBytes(name, bytes);
  if (st.code == kErrHeapOverflow) ReportRunTimeFailure(con, st, kSiteExportTooMany);
  if (!st.ok()) ReportRunTimeFailure(con, st, kSiteExportRead);
  if (bytes.size() % kEntrySize != 0) {
    ReportRunTimeFailure(con, CodeStatus(kErrReadPastEnd, "cannot read " + name), kSiteExportRead);
  }
  WriteUtf8(con, ListText(name, RecordsOf(bytes)));
  return 0;
}

int ImportList(Console& con, std::string_view list, std::string_view file) {
  const std::string source = file.empty() || file == "-" ? "standard input" : ShownText(file);
  std::string text;
  if (!ReadDocument(con, file, source, text)) return 1;
  const ParsedList parsed = ParseListText(text);
  for (const TextProblem& p : parsed.problems) {
    std::string where = source;
    if (p.line > 0)
      where.append(":").append(std::to_string(p.line)).append(":").append(std::to_string(p.column));
    ErrorLine(con, where + ": " + p.what);
  }
  if (!parsed.problems.empty()) return 1;
  // An empty file, a file of comments or an empty pipe (an export that
  // failed, say) would empty the list by accident; "protocol = []" says
  // it outright.
  if (!parsed.names_list) {
    ErrorLine(con, source + " holds no entries; " + ShownText(list) +
                       " was left as it was (a document of protocol = [] empties it)");
    return 1;
  }

  // The lock of the editor, held on the old list until the new one is in
  // place: refused while an editor has the list open. A list that does not
  // exist yet is made.
  RecordFile old_list;
  bool unlocked = false;
  IoStatus st = OpenLockedList(old_list, list, kEntrySize, &unlocked);
  if (!st.ok() && st.code != kErrFileNotFound) {
    ReportRunTimeFailure(con, st, st.plain ? kSiteImportLocked : kSiteImportOpen);
  }
  // Where the lock reaches, told once the new list is locked: of the old
  // list, or of the new one where there was none.
  const auto tell_reach = [&](const ListLock& new_lock, int new_fd) {
    const std::string reach =
        old_list.fd >= 0
            ? LockReachNotice(list, old_list.fd, unlocked)
            : LockReachNotice(list, new_fd, new_lock.state == ListLockState::kUnsupported);
    if (!reach.empty()) WriteNotice(con, reach);
  };
  FileReplacement r;
  ListWriteStep step = ListWriteStep::kBegin;
  st = WriteListFile(r, list, parsed.entries.data(),
                     static_cast<std::int64_t>(parsed.entries.size()), old_list.fd, step,
                     tell_reach);
  if (!st.ok()) {
    ReportRunTimeFailure(con, st,
                         step == ListWriteStep::kBegin   ? kSiteImportBegin
                         : step == ListWriteStep::kWrite ? kSiteImportWrite
                                                         : kSiteImportCommit);
  }
  const std::string note = ReplacementNote(r);
  if (!note.empty()) WriteNotice(con, note);
  WriteUtf8(con, ShownText(list) + " now holds " + EntriesText(parsed.entries.size()) + "\n");
  return 0;
}

namespace {

// The loop --check and --preview share: the current folder's names read,
// then each list read and handed to show with them, which gives whether it
// found anything. A list that cannot be read gets its line on standard error
// and the next one is read; one of more entries than the editor takes ends
// the program at once through the report at too_many.
// With reach_notices, each list's LockReachNotice goes to standard error.
template <typename Show>
int ReadEachList(Console& con, const std::vector<std::string>& lists, FailSite too_many,
                 bool reach_notices, Show show) {
  ReportOnStandardError(con);  // the findings are standard output
  std::vector<std::string> folder;
  if (!SysDirectoryNames(".", folder)) {
    ErrorLine(con, std::string("cannot read the current folder: ") + std::strerror(errno));
    return 2;
  }
  int status = 0;
  for (const std::string& list : lists) {
    std::string bytes;
    std::string reach;
    if (const IoStatus st = ReadListBytes(list, bytes, reach_notices ? &reach : nullptr);
        !st.ok()) {
      if (st.code == kErrHeapOverflow) ReportRunTimeFailure(con, st, too_many);
      ErrorLine(con, st.plain ? st.context : st.context + ": " + StatusMessage(st));
      status = 2;
      continue;
    }
    if (!reach.empty()) WriteNotice(con, reach);
    if (show(list, bytes, folder)) status = std::max(status, 1);
  }
  return status;
}

}  // namespace

int CheckLists(Console& con, const std::vector<std::string>& lists) {
  return ReadEachList(con, lists, kSiteCheckTooMany, true,
                      [&](const std::string& list, const std::string& bytes,
                          const std::vector<std::string>& folder) {
                        const std::vector<std::string> findings =
                            CheckListBytes(bytes, folder, con.charset);
                        const std::string name = ShownText(list);
                        if (findings.empty()) {
                          WriteUtf8(con, name + ": " + EntriesText(bytes.size() / kEntrySize) +
                                             ", nothing found\n");
                        }
                        for (const std::string& f : findings)
                          WriteUtf8(con, std::string(name).append(": ").append(f).append("\n"));
                        return !findings.empty();
                      });
}

int PreviewLists(Console& con, const std::vector<std::string>& lists, const CommandValues& values) {
  bool first = true;
  return ReadEachList(con, lists, kSitePreviewTooMany, false,
                      [&](const std::string& list, const std::string& bytes,
                          const std::vector<std::string>& folder) {
                        const std::vector<ListFinding> findings =
                            ListFindings(bytes, folder, con.charset, &values);
                        if (!first) WriteUtf8(con, "\n");
                        first = false;
                        WriteUtf8(con, PreviewText(list, bytes, findings, values, con.charset));
                        return !findings.empty();
                      });
}

void RunListOption(const ProteditOptions& options) {
  Console con;
  ConsoleSetup setup;
  setup.program_name = "protedit";
  setup.raw_keys = false;
  setup.charset = ChosenCharset(options.charset);
  StartConsole(con, setup);
  int status = 0;
  switch (options.action) {
    case ProteditAction::kExport: status = ExportList(con, options.lists.front()); break;
    case ProteditAction::kImport:
      status = ImportList(con, options.lists.front(), options.file);
      break;
    case ProteditAction::kPreview: status = PreviewLists(con, options.lists, options.values); break;
    default: status = CheckLists(con, options.lists); break;
  }
  EndProgram(con, status);
}

}  // namespace vt
