#include "protocol_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "command_loop.h"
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

// Save's questions and messages bring back the colour that was current
// before them, as a Save that says nothing leaves it.
void RestoreColour(Console& con, int colour) {
  if (colour >= 0) SetColour(con, static_cast<std::uint8_t>(colour));
}

// what: "replaced" or "changed". The question and its answer fit on a line
// of 80 columns.
bool AskWriteOver(Editor& ed, std::string_view what, const std::string& name) {
  const int colour = ed.con.colour;
  const bool yes = AskYesNo(
      ed.con,
      "Another program " + std::string(what) + " " + name + " since it was loaded. Write over it?",
      kLightRed);
  RestoreColour(ed.con, colour);
  return yes;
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

// The file another program renamed into place, opened and locked as the
// one the save writes. False, with one light-red line, when another editor
// holds it or it cannot be opened: the editor keeps the file it has.
bool TakeRenamedList(Editor& ed) {
  const std::string name = FileName(ed);
  RecordFile now;
  const IoStatus st = OpenLockedList(now, name, kEntrySize);
  if (st.ok()) {
    ed.protocol_file = std::move(now);
    return true;
  }
  const int colour = ed.con.colour;
  WriteIn(ed.con, kLightRed,
          (st.plain ? st.context : st.context + ": " + StatusMessage(st)) + "; not saved.");
  EndLine(ed.con);
  RestoreColour(ed.con, colour);
  return false;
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
  const IoStatus create_status = BeginReplacement(r, name, kEntrySize);
  if (!create_status.ok()) {
    // A file that is not a regular file is refused as such (5).
    return create_status.plain ? create_status : NotOpenAfter(create_status);
  }
  const ProtocolEntry entry = DefaultEntry();
  IoStatus st = ReserveReplacement(r, kEntrySize);
  if (st.ok()) st = WriteRecord(r.file, &entry);
  if (st.ok()) st = CommitReplacement(r);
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

bool SaveProtocols(Editor& ed) {
  const std::string name = FileName(ed);
  // Another program's list, renamed into place or written into the loaded
  // file, is written over only when the operator says so.
  switch (WhatNamePointsAt(name, ed.protocol_file.fd)) {
    case NameTarget::kOtherFile:
      if (!AskWriteOver(ed, "replaced", name)) return false;
      if (!TakeRenamedList(ed)) return false;
      break;
    case NameTarget::kSameFile:
      if (ChangedInPlace(ed) && !AskWriteOver(ed, "changed", name)) return false;
      break;
    case NameTarget::kNoFile: break;  // removed: the save makes it again
  }
  FileReplacement r;
  IoStatus st = BeginReplacement(r, name, kEntrySize, ed.protocol_file.fd);
  if (!st.ok()) ReportRunTimeFailure(ed.con, st, kSiteSaveBegin);
  // The new file is locked before it takes the name, so no other editor
  // can open it unlocked in between (in place it is the locked file). No
  // other editor has it open, so it cannot be held by one: the result is
  // locked, or unlocked on a file system without locks, as the list was.
  (void)LockListFile(r.file.fd);
  st = ReserveReplacement(r, static_cast<std::int64_t>(ed.entry_count) * kEntrySize);
  std::int64_t written = 0;
  if (st.ok()) st = WriteRecords(r.file, ed.protocol_table.data(), ed.entry_count, written);
  if (!st.ok()) {
    // A new file goes and the list stays as it was; in place, the room was
    // reserved first, so only an I/O error gets here.
    AbandonReplacement(r);
    ReportRunTimeFailure(ed.con, st, kSiteSaveWrite);
  }
  st = CommitReplacement(r);
  if (!st.ok()) ReportRunTimeFailure(ed.con, st, kSiteSaveCommit);
  const std::string note = ReplacementNote(r);
  if (!note.empty()) WriteNotice(ed.con, note);
  // The saved file, still open, becomes the editor's: the name never points
  // at a file the editor does not hold open. Closing the old descriptor
  // drops the process-owned name tag where it was the same file (in
  // place): it is taken again.
  ed.protocol_file = std::move(r.file);
  (void)LockListFile(ed.protocol_file.fd);  // this open file holds it already
  ed.list_bytes.assign(TableBytes(ed, ed.entry_count));
  return true;
}

void CloseProtocolFile(Editor& ed) {
  const IoStatus st = CloseRecordFile(ed.protocol_file);
  if (!st.ok()) ReportRunTimeFailure(ed.con, st, kSiteQuitClose);
}

}  // namespace vt
