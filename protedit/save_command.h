// The S(ave) command, and Save at Quit: the questions before another
// program's list is written over, then the write (protocol_file.h).
#pragma once

#include "editor.h"

namespace vt {

// Writes positions 1 to entry_count as the list file's whole content
// (WriteProtocols). Another program's list is not written over unasked.
// When the name points at another file than the loaded one (renamed into
// place), or the file's bytes are no longer those loaded or last saved
// (rewritten in place), it asks in light red whether to write over it
// ("... Write over it?", the answer in light cyan) and writes nothing on
// any key but Y. On Y for a renamed file, that file is opened and locked
// first and becomes the one written; when another editor holds it, or it
// cannot be opened, one light-red line says so and nothing is written. The
// colour current before is current again afterwards. Gives true when it
// wrote; a failure of the writing ends the program through the report.
// REQUIRES: ed.protocol_file is open (LoadProtocols ran).
[[nodiscard]] bool SaveProtocols(Editor& ed);

}  // namespace vt
