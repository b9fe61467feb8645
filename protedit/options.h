// protedit's command line: what the operator asked for, read before the
// terminal or any file is touched.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board_command.h"
#include "charset.h"

namespace vt {

inline constexpr std::string_view kProteditUsage =
    "Usage: protedit [--charset=NAME] [--help | --version | --export LIST | --import LIST [FILE] | "
    "--check LIST... | --preview [--port=N] [--speed=N] [--file=NAME] LIST...]";

enum class ProteditAction {
  kEdit,        // no options: the interactive editor
  kHelp,        // --help, -h
  kVersion,     // --version
  kExport,      // --export LIST
  kImport,      // --import LIST [FILE]
  kCheck,       // --check LIST...
  kPreview,     // --preview LIST...
  kUsageError,  // a bad option or an operand; its line is already on standard error
};

// --export, --import, --check and --preview: the list options
// (list_options.h).
inline bool IsListOption(ProteditAction a) {
  return a == ProteditAction::kExport || a == ProteditAction::kImport ||
         a == ProteditAction::kCheck || a == ProteditAction::kPreview;
}

struct ProteditOptions {
  ProteditAction action = ProteditAction::kEdit;
  std::vector<std::string> lists;  // the LIST of --export and --import, the LISTs of --check
                                   // and --preview
  std::string file;                // the FILE of --import, "" when absent
  CommandValues values;            // --port, --speed and --file of --preview
  std::optional<Charset> charset;  // --charset=NAME; none: the one TERM implies
};

// Reads argv. Options are taken in order and the first --help, --version or
// bad option decides; an operand, wherever it stands, is an error only when
// no option decided, except the FILE of --import, the further LISTs of
// --check and the LISTs of --preview. Two of --export, --import, --check
// and --preview are a usage error, and so is --import without FILE while
// standard input is a terminal, --preview without a LIST, --port, --speed
// or --file without --preview, a port or speed that is not a whole number
// from 0 to 4294967295, a file name that is empty or holds a byte outside
// 32 to 126, and an unknown --charset name. A usage error's line (getopt's, or "protedit:
// unexpected argument 'foo'") is written to standard error here. argv[0] is
// replaced by the program's name.
ProteditOptions ReadProteditOptions(int argc, char** argv);

// REQUIRES: options.action is kHelp, kVersion or kUsageError. Writes the help text, the version
// line or the usage line and gives the exit status (0, or 2 after a usage error).
int RunOptionAction(const ProteditOptions& options);

}  // namespace vt
