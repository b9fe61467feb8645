// The protocol files: the existence test, the creation of a missing file
// with the default entry, loading the chosen list and saving it.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor.h"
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

// Writes positions 1 to entry_count as the file's whole content through a
// replacement (replace_file.h): a new file renamed over the list, or the
// list rewritten in place where a new file cannot be made or would lose its
// owner, attributes or other hard links (a stderr note when the folder
// refuses new files). The new file is locked before it takes the name and
// stays open as ed.protocol_file. Gives true when it wrote.
//
// Another program's list is not written over unasked. When the name points
// at another file than the loaded one (renamed into place), or the file's
// bytes are no longer those loaded or last saved (rewritten in place), it
// asks in light red whether to write over it ("... Write over it?", the
// answer in light cyan) and writes nothing on any key but Y. On Y for a
// renamed file, that file is opened and locked first and becomes the one
// written; when another editor holds it, or it cannot be opened, one
// light-red line says so and nothing is written. The colour current before
// is current again afterwards.
//
// Any failure of the writing ends the program through the run-time failure
// report with the list as it was. edited_flag is left as it is.
// REQUIRES: ed.protocol_file is open (LoadProtocols ran).
[[nodiscard]] bool SaveProtocols(Editor& ed);

// Closes ed.protocol_file; a failure ends the program through the report.
void CloseProtocolFile(Editor& ed);

}  // namespace vt
