#include "protocol_file.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include "fail_sites.h"
#include "list_lock.h"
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

// Rewrites the protocol file through the same file object: closed, created
// anew and written. Used when no temporary file can be made beside it. As
// in the creation of a missing file, every step is tried and the last
// failure counts.
void SaveInPlace(Editor& ed) {
  const std::string name = FileName(ed);
  // The file's content is about to be written anew in full, so a failed
  // close of the old descriptor loses nothing; its result does not matter.
  CloseRecordFile(ed.protocol_file);
  IoStatus last;
  IoStatus st = CreateRecordFile(ed.protocol_file, name, kEntrySize);
  if (!st.ok()) last = st;
  if (IsOpen(ed.protocol_file)) LockListFile(ed.protocol_file.fd);
  if (ed.entry_count > 0) {
    st = IsOpen(ed.protocol_file)
             ? WriteRecords(ed.protocol_file, ed.protocol_table.data(), ed.entry_count)
             : NotOpenAfter(last);
    if (!st.ok()) last = st;
  }
  if (!last.ok()) ReportRunTimeFailure(ed.con, last, kSiteSaveInPlace);
}

}  // namespace

bool ProtocolFileExists(std::string_view name) {
  RecordFile f;
  if (!OpenRecordFile(f, name, kEntrySize).ok()) return false;
  CloseRecordFile(f);
  return true;
}

IoStatus CreateDefaultProtocolFile(std::string_view name) {
  RecordFile f;
  IoStatus last;
  IoStatus create_status = CreateRecordFile(f, name, kEntrySize);
  if (!create_status.ok()) last = create_status;

  const ProtocolEntry entry = DefaultEntry();
  IoStatus st = IsOpen(f) ? WriteRecord(f, &entry) : NotOpenAfter(create_status);
  if (!st.ok()) last = st;

  st = IsOpen(f) ? CloseRecordFile(f) : NotOpenAfter(create_status);
  if (!st.ok()) last = st;
  return last;
}

void LoadProtocols(Editor& ed) {
  ed.entry_count = 0;
  IoStatus st = OpenLockedList(ed.protocol_file, FileName(ed), kEntrySize);
  if (!st.ok()) ReportRunTimeFailure(ed.con, st, st.plain ? kSiteLoadLocked : kSiteLoadOpen);

  for (;;) {
    bool at_end = false;
    st = AtEndOfFile(ed.protocol_file, at_end);
    if (!st.ok()) ReportRunTimeFailure(ed.con, st, kSiteLoadEndTest);
    if (at_end) break;

    ProtocolEntry buffer{};
    st = ReadRecord(ed.protocol_file, &buffer);
    if (!st.ok()) ReportRunTimeFailure(ed.con, st, kSiteLoadRead);

    // A file longer than the table loads whole: the table grows with it.
    ++ed.entry_count;
    if (ed.protocol_table.size() < static_cast<std::size_t>(ed.entry_count)) {
      ed.protocol_table.resize(ed.protocol_table.size() * 2);
    }
    // Text() takes a length above the capacity as the capacity; only the
    // text is copied, not the bytes after it.
    ProtocolEntry& e = Position(ed, ed.entry_count);
    Assign(e.letter, Text(buffer.letter));
    Assign(e.description, Text(buffer.description));
    Assign(e.command_line, Text(buffer.command_line));
    Assign(e.program_name, Text(buffer.program_name));
  }
}

void SaveProtocols(Editor& ed) {
  const std::string name = FileName(ed);
  if (WhatNamePointsAt(name, ed.protocol_file.fd) == NameTarget::kOtherFile) {
    // Another program renamed its own list into place: writing ours over
    // it would lose that list without a word.
    const int colour = ed.con.colour;
    WriteIn(ed.con, kLightRed, name + " was replaced by another program since it was loaded; not saved.");
    EndLine(ed.con);
    if (colour >= 0) SetColour(ed.con, static_cast<std::uint8_t>(colour));
    return;
  }
  FileReplacement r;
  IoStatus st = BeginReplacement(r, name, kEntrySize);
  if (st.code == kErrWriteFailed) {
    // No room for even an empty new file (no free inode, quota reached):
    // rewriting in place would empty the list before finding the disk full.
    ReportRunTimeFailure(ed.con, st, kSiteSaveBegin);
  }
  if (!st.ok()) {
    SaveInPlace(ed);
    return;
  }
  // The new file is locked before it takes the name, so no other editor
  // can open it unlocked in between.
  LockListFile(r.file.fd);
  st = WriteRecords(r.file, ed.protocol_table.data(), ed.entry_count);
  if (!st.ok()) {
    // The old file is untouched; the half-written new one goes.
    AbandonReplacement(r);
    ReportRunTimeFailure(ed.con, st, kSiteSaveWrite);
  }
  // A second descriptor of the new file keeps it open, and so keeps its
  // lock, when the commit closes the first.
  const int kept = SysDup(r.file.fd);
  if (kept < 0) {
    st = ErrnoStatus(errno, true, "cannot write " + name);
    AbandonReplacement(r);
    ReportRunTimeFailure(ed.con, st, kSiteSaveKeepOpen);
  }
  st = CommitReplacement(r);
  if (!st.ok()) ReportRunTimeFailure(ed.con, st, kSiteSaveCommit);

  // The editor goes on with the new file; the old content is gone, so a
  // failed close of the old descriptor loses nothing. The commit's close
  // dropped the process-owned name tag: it is taken again.
  CloseRecordFile(ed.protocol_file);
  ed.protocol_file.fd = kept;
  ed.protocol_file.name = name;
  ed.protocol_file.record_size = kEntrySize;
  LockListFile(kept);
}

void CloseProtocolFile(Editor& ed) {
  const IoStatus st = CloseRecordFile(ed.protocol_file);
  if (!st.ok()) ReportRunTimeFailure(ed.con, st, kSiteQuitClose);
}

}  // namespace vt
