#include "protocol_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "fail_sites.h"
#include "list_lock.h"
#include "lock_reach.h"
#include "replace_file.h"
#include "sys_io.h"

namespace vt {

namespace {

// A write or close on a file whose create failed: 103. The errno and context
// of the create are kept, so the line on standard error names the cause.
IoStatus NotOpenAfter(const IoStatus& create_status) {
  IoStatus s = create_status;
  s.code = kErrFileNotOpen;
  return s;
}

std::string FileName(const Editor& ed) { return std::string(Text(ed.protocol_file_name)); }

// A loaded text as the table keeps it: a stored length above the capacity
// taken as the capacity, and the bytes after the text cleared, as in an
// entry that had only the text assigned.
template <int N>
void KeepText(CountedString<N>& s) {
  const std::size_t length = Text(s).size();
  s.length = static_cast<std::uint8_t>(length);
  std::memset(s.chars + length, 0, static_cast<std::size_t>(N) - length);
}

void KeepTexts(ProtocolEntry& e) {
  KeepText(e.letter);
  KeepText(e.description);
  KeepText(e.program_name);
  KeepText(e.command_line);
}

// The editor numbers its entries with 16-bit integers: a longer list is
// refused before the table is made to hold it.
[[noreturn]] void RefuseTooMany(Editor& ed, std::int64_t count) {
  ReportRunTimeFailure(ed.con, TooManyEntries(FileName(ed), count), kSiteLoadTooMany);
}

// The table's first count entries as the bytes a save writes.
std::string_view TableBytes(const Editor& ed, std::int64_t count) {
  return {reinterpret_cast<const char*>(ed.protocol_table.data()),
          static_cast<std::size_t>(count) * kEntrySize};
}

// True when the loaded file's bytes are no longer those loaded or last
// saved. A different length tells at once; otherwise the bytes decide, as
// a rewrite of the same length within one clock tick leaves the times as
// they were (and chmod or ln changes them without changing a byte).
bool ChangedInPlace(Editor& ed) {
  const int fd = ed.protocol_file.fd;
  struct stat st {};
  if (SysFstat(fd, st) < 0) {
    ReportRunTimeFailure(ed.con, ErrnoStatus(errno, false, "cannot read " + FileName(ed)),
                         kSiteSaveCompare);
  }
  if (static_cast<std::uint64_t>(st.st_size) != ed.list_bytes.size()) return true;
  // At most one byte more than was loaded: a file that grows meanwhile has
  // changed, however far it grows.
  std::string now;
  bool longer = false;
  const auto loaded = static_cast<std::int64_t>(ed.list_bytes.size());
  const IoStatus read = ReadFromStart(ed.protocol_file, loaded, loaded, now, longer);
  if (!read.ok()) ReportRunTimeFailure(ed.con, read, kSiteSaveCompare);
  return longer || now != ed.list_bytes;
}

}  // namespace

IoStatus TooManyEntries(std::string_view name, std::int64_t count) {
  return PlainStatus(kErrHeapOverflow, std::string(name) + " has " + std::to_string(count) +
                                           " entries; the editor takes at most " +
                                           std::to_string(kMaxEntries));
}

bool ProtocolFileExists(std::string_view name) {
  RecordFile f;
  if (!OpenRecordFile(f, name, kEntrySize).ok()) return false;
  (void)CloseRecordFile(f);  // only opened, to see that it can be
  return true;
}

IoStatus CreateDefaultProtocolFile(std::string_view name) {
  // Through the same replacement as Save: the name appears only once the
  // default entry is written and flushed, so a crash leaves no empty list.
  // A failed create makes the write and the close fail too (103); a write
  // that fails puts nothing in place.
  FileReplacement r;
  const ProtocolEntry entry = DefaultEntry();
  ListWriteStep step = ListWriteStep::kBegin;
  IoStatus st = WriteListFile(r, name, &entry, 1, -1, step);
  // A file that is not a regular file is refused as such (5).
  if (!st.ok() && step == ListWriteStep::kBegin && !st.plain) return NotOpenAfter(st);
  return st;
}

void LoadProtocols(Editor& ed) {
  ed.entry_count = 0;
  const std::string name = FileName(ed);
  bool unlocked = false;
  IoStatus st = OpenLockedList(ed.protocol_file, name, kEntrySize, &unlocked);
  if (!st.ok()) ReportRunTimeFailure(ed.con, st, st.plain ? kSiteLoadLocked : kSiteLoadOpen);
  const std::string reach = LockReachNotice(name, ed.protocol_file.fd, unlocked);
  if (!reach.empty()) WriteNotice(ed.con, reach);

  // All whole records in one read, straight into the table.
  std::int64_t whole = 0;
  st = RecordCount(ed.protocol_file, whole);
  if (!st.ok()) ReportRunTimeFailure(ed.con, st, kSiteLoadEndTest);
  if (whole > kMaxEntries) RefuseTooMany(ed, whole);
  ed.con.activity = "loading " + name;
  ed.protocol_table.resize(
      std::max(static_cast<std::size_t>(kTableCapacity), static_cast<std::size_t>(whole)));
  std::int64_t got = 0;
  st = ReadRecords(ed.protocol_file, ed.protocol_table.data(), whole, got);
  if (!st.ok()) ReportRunTimeFailure(ed.con, st, kSiteLoadRead);
  ed.list_bytes.assign(TableBytes(ed, got));
  for (std::int64_t k = 0; k < got; ++k) KeepTexts(ed.protocol_table[static_cast<std::size_t>(k)]);
  ed.entry_count = static_cast<int>(got);

  // The rest one record at a time: a trailing partial record (100), or
  // records of a file that grew or shrank while it was read.
  for (;;) {
    bool at_end = false;
    st = AtEndOfFile(ed.protocol_file, at_end);
    if (!st.ok()) ReportRunTimeFailure(ed.con, st, kSiteLoadEndTest);
    if (at_end) break;

    ProtocolEntry buffer{};
    st = ReadRecord(ed.protocol_file, &buffer);
    if (!st.ok()) ReportRunTimeFailure(ed.con, st, kSiteLoadRead);
    ed.list_bytes.append(reinterpret_cast<const char*>(&buffer), kEntrySize);

    if (ed.entry_count == kMaxEntries) RefuseTooMany(ed, ed.entry_count + 1);
    ++ed.entry_count;
    if (ed.protocol_table.size() < static_cast<std::size_t>(ed.entry_count)) {
      ed.protocol_table.resize(ed.protocol_table.size() * 2);
    }
    ProtocolEntry& e = Position(ed, ed.entry_count);
    e = buffer;
    KeepTexts(e);
  }
  ed.con.activity.clear();
}

IoStatus WriteListFile(FileReplacement& r, std::string_view name, const ProtocolEntry* entries,
                       std::int64_t count, int old_fd, ListWriteStep& step,
                       const std::function<void(const ListLock&, int fd)>& locked) {
  step = ListWriteStep::kBegin;
  IoStatus st = BeginReplacement(r, name, kEntrySize, old_fd);
  if (!st.ok()) return st;
  // The new file is locked before it takes the name, so no other editor
  // can open it unlocked in between (in place it is the locked file). No
  // other editor has it open, so it cannot be held by one: the result is
  // locked, or unlocked on a file system without locks, as the list was.
  const ListLock lock = LockListFile(r.file.fd);
  if (locked) locked(lock, r.file.fd);
  step = ListWriteStep::kWrite;
  st = ReserveReplacement(r, count * kEntrySize);
  std::int64_t written = 0;
  if (st.ok()) st = WriteRecords(r.file, entries, count, written);
  if (!st.ok()) {
    // A new file goes and the list stays as it was; in place, the room was
    // reserved first, so only an I/O error gets here.
    AbandonReplacement(r);
    return st;
  }
  step = ListWriteStep::kCommit;
  return CommitReplacement(r);
}

ListOnDisk CheckListOnDisk(Editor& ed) {
  switch (WhatNamePointsAt(FileName(ed), ed.protocol_file.fd)) {
    case NameTarget::kOtherFile: return ListOnDisk::kReplaced;
    case NameTarget::kSameFile:
      return ChangedInPlace(ed) ? ListOnDisk::kChanged : ListOnDisk::kAsLoaded;
    case NameTarget::kNoFile: break;  // removed: the save makes it again
  }
  return ListOnDisk::kAsLoaded;
}

IoStatus TakeRenamedList(Editor& ed) {
  RecordFile now;
  IoStatus st = OpenLockedList(now, FileName(ed), kEntrySize);
  if (st.ok()) ed.protocol_file = std::move(now);
  return st;
}

void WriteProtocols(Editor& ed) {
  FileReplacement r;
  ListWriteStep step = ListWriteStep::kBegin;
  const IoStatus st = WriteListFile(r, FileName(ed), ed.protocol_table.data(), ed.entry_count,
                                    ed.protocol_file.fd, step);
  if (!st.ok()) {
    ReportRunTimeFailure(ed.con, st,
                         step == ListWriteStep::kBegin   ? kSiteSaveBegin
                         : step == ListWriteStep::kWrite ? kSiteSaveWrite
                                                         : kSiteSaveCommit);
  }
  const std::string note = ReplacementNote(r);
  if (!note.empty()) WriteNotice(ed.con, note);
  // The saved file, still open, becomes the editor's: the name never points
  // at a file the editor does not hold open. Closing the old descriptor
  // drops the process-owned name tag where it was the same file (in
  // place): it is taken again.
  ed.protocol_file = std::move(r.file);
  (void)LockListFile(ed.protocol_file.fd);  // this open file holds it already
  ed.list_bytes.assign(TableBytes(ed, ed.entry_count));
}

void CloseProtocolFile(Editor& ed) {
  const IoStatus st = CloseRecordFile(ed.protocol_file);
  if (!st.ok()) ReportRunTimeFailure(ed.con, st, kSiteQuitClose);
}

}  // namespace vt
