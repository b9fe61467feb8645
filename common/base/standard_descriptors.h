// Guarding descriptors 0, 1 and 2 before any file is opened.
#pragma once

namespace vt {

// Takes every one of descriptors 0, 1 and 2 that is closed with /dev/null
// opened the wrong way round (standard input write-only, standard output
// and standard error read-only), so reading or writing it still fails as on
// a closed descriptor, but no file opened later can be given its number.
// StartConsole calls it when it takes the terminal, before any file opens.
void HoldStandardDescriptors();

}  // namespace vt
