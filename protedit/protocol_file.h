// The protocol files' storage: the existence test, the creation of a
// missing file with the default entry, loading the chosen list, what Save
// finds on the disk, and the one way a list file is written. The questions
// Save asks are the command's (save_command.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "editor.h"
#include "list_lock.h"
#include "replace_file.h"
#include "status.h"

namespace vt {

// True when the file can be opened for reading and writing (a read-only
// file counts as missing). Reports nothing.
bool ProtocolFileExists(std::string_view name);

// Creates the missing file holding the default entry alone, through a new
// file named only once it is complete. Gives success or the failure: 103
// (with the create's cause) when the file could not be created, 5 for a
// name that is not a regular file, the write's number when it failed.
IoStatus CreateDefaultProtocolFile(std::string_view name);

// The refusal of a list of count entries, more than the editor's 16-bit
// entry numbers reach (kMaxEntries): 203, with a line naming the list.
IoStatus TooManyEntries(std::string_view name, std::int64_t count);

// Opens ed.protocol_file under ed.protocol_file_name, takes the list lock
// on it (list_lock.h) and loads every record into the table, growing it past
// kTableCapacity when the file is longer. Lengths above a field's capacity
// load as the capacity. The file stays open and locked. A list held by
// another editor (5), a failed open or read, or an incomplete last record
// (100) ends the program through the run-time failure report.
// REQUIRES: ed.protocol_file is not open.
void LoadProtocols(Editor& ed);

// The step of WriteListFile that failed.
enum class ListWriteStep { kBegin, kWrite, kCommit };

// Writes count entries as the whole content of the list file name through
// r (replace_file.h): a new file renamed over the list, or the list
// rewritten in place (through old_fd, the caller's open descriptor of it,
// or -1) where a new file cannot be made or would lose its owner,
// attributes or other hard links. The new file is locked (list_lock.h)
// before it takes the name; locked, when given, is told how the lock went
// and the new file's descriptor. On success r.file is the list, open and
// locked. A failure gives its step; after a failed write the new file is
// gone and the list as it was.
IoStatus WriteListFile(FileReplacement& r, std::string_view name, const ProtocolEntry* entries,
                       std::int64_t count, int old_fd, ListWriteStep& step,
                       const std::function<void(const ListLock&, int fd)>& locked = nullptr);

// What Save finds under the list's name, against the file it loaded.
enum class ListOnDisk {
  kAsLoaded,  // the loaded file with the bytes loaded or last saved, or no file at all
  kReplaced,  // another file, renamed into place by another program
  kChanged,   // the loaded file, its bytes rewritten by another program
};

// Looks at the file under ed's list name. A rewrite of the same length
// within one clock tick leaves the times as they were, so the bytes decide;
// a failed read ends the program through the report.
// REQUIRES: ed.protocol_file is open (LoadProtocols ran).
ListOnDisk CheckListOnDisk(Editor& ed);

// Opens and locks the file another program renamed into place as the one
// the save writes. Gives the failure (another editor holds it, it cannot be
// opened) with the editor's file as it was.
IoStatus TakeRenamedList(Editor& ed);

// Writes positions 1 to entry_count as the list's whole content
// (WriteListFile), with a stderr note when the folder refused new files;
// the new file stays open as ed.protocol_file. Any failure of the writing
// ends the program through the run-time failure report with the list as it
// was. edited_flag is left as it is.
// REQUIRES: ed.protocol_file is open (LoadProtocols ran).
void WriteProtocols(Editor& ed);

// Closes ed.protocol_file; a failure ends the program through the report.
void CloseProtocolFile(Editor& ed);

}  // namespace vt
