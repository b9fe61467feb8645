// The places in protedit that can end the program through the run-time
// failure report, each with its own stable location.
#pragma once

#include "console.h"

namespace vt {

// clang-format off
inline constexpr FailSite kSiteCreateDefault{0x0001, 0x0042};  // start-up: a missing file not created
inline constexpr FailSite kSiteLoadOpen{0x0002, 0x0017};       // opening the chosen list
inline constexpr FailSite kSiteLoadLocked{0x0002, 0x0023};     // the list is open in another editor
inline constexpr FailSite kSiteLoadEndTest{0x0002, 0x0031};    // end-of-file test while loading
inline constexpr FailSite kSiteLoadRead{0x0002, 0x005C};       // reading a record
inline constexpr FailSite kSiteLoadTooMany{0x0002, 0x0071};    // more entries than the editor can number
inline constexpr FailSite kSiteSaveBegin{0x0003, 0x000C};      // no new file and no rewrite in place
inline constexpr FailSite kSiteSaveWrite{0x0003, 0x0026};      // reserving room and writing the new content
inline constexpr FailSite kSiteSaveCommit{0x0003, 0x0048};     // putting the new file in place
inline constexpr FailSite kSiteSaveCompare{0x0003, 0x005A};    // reading the list back before a save
inline constexpr FailSite kSiteQuitClose{0x0004, 0x001E};      // closing the file at quit
inline constexpr FailSite kSiteExportRead{0x0005, 0x0011};     // --export: reading the list
inline constexpr FailSite kSiteExportTooMany{0x0005, 0x0015};  // --export: more entries than the editor takes
inline constexpr FailSite kSiteCheckTooMany{0x0005, 0x0089};   // --check: more entries than the editor takes
inline constexpr FailSite kSitePreviewTooMany{0x0005, 0x0096}; // --preview: more entries than the editor takes
inline constexpr FailSite kSiteImportDocument{0x0005, 0x001C}; // --import: FILE refused by the look-up
inline constexpr FailSite kSiteImportOpen{0x0005, 0x0024};     // --import: opening the old list
inline constexpr FailSite kSiteImportLocked{0x0005, 0x002B};   // --import: the list is open in an editor
inline constexpr FailSite kSiteImportBegin{0x0005, 0x0034};    // --import: making the new file
inline constexpr FailSite kSiteImportWrite{0x0005, 0x0052};    // --import: writing the new file
inline constexpr FailSite kSiteImportCommit{0x0005, 0x0077};   // --import: putting the new file in place
// clang-format on

}  // namespace vt
