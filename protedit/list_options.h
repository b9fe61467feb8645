// The options that work on a protocol list as text, without the editor's
// screen and without touching the terminal's modes. Each gives the exit
// status; a failed file operation on the list ends the program through the
// run-time failure report instead, as the editor's own loading and saving do.
// Where standard output is the data (--export, --check, --preview), that report goes to
// standard error (ReportOnStandardError).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "options.h"

namespace vt {

// --export LIST: the list as a document on standard output (list_text.h).
// LIST missing ends with 2, an incomplete last record with 100. Gives 0.
int ExportList(Console& con, std::string_view list);

// --import LIST [FILE]: replaces LIST with the entries of the document in
// FILE (standard input for "" or "-"), through a temporary file renamed
// over it. Every problem of the document is one line on standard error
// ("protedit: SOURCE:LINE:COLUMN: what") and gives 1 with nothing written;
// so does a document without entries, unless it says "protocol = []";
// on success one line on standard output tells the number of entries, 0.
int ImportList(Console& con, std::string_view list, std::string_view file);

// --check LIST...: one line on standard output per finding (list_check.h),
// or one saying the list is sound; texts of the lists in the console's
// charset. Gives 0 when nothing was found, 1 when
// something was, 2 when a list (or the current folder) could not be read.
int CheckLists(Console& con, const std::vector<std::string>& lists);

// --preview LIST...: each list as the board runs its entries, with values
// for the placeholders (list_preview.h); texts in the console's charset,
// a blank line between lists. The statuses of CheckLists.
int PreviewLists(Console& con, const std::vector<std::string>& lists, const CommandValues& values);

// Sets up the console for a run that reads no keys (the terminal's modes
// untouched, the signal paths installed), runs the list option that
// options holds and ends the program with its status.
// REQUIRES: IsListOption(options.action).
[[noreturn]] void RunListOption(const ProteditOptions& options);

}  // namespace vt
