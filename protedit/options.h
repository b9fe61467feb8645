// protedit's command line: what the operator asked for, read before the
// terminal or any file is touched.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charset.h"

namespace vt {

inline constexpr std::string_view kProteditUsage =
    "Usage: protedit [--charset=NAME] [--help | --version | --export LIST | --import LIST [FILE] | "
    "--check LIST...]";

enum class ProteditAction {
  kEdit,        // no options: the interactive editor
  kHelp,        // --help, -h
  kVersion,     // --version
  kExport,      // --export LIST
  kImport,      // --import LIST [FILE]
  kCheck,       // --check LIST...
  kUsageError,  // a bad option or an operand; its line is already on standard error
};

// --export, --import and --check: the list options (list_options.h).
inline bool IsListOption(ProteditAction a) {
  return a == ProteditAction::kExport || a == ProteditAction::kImport ||
         a == ProteditAction::kCheck;
}

struct ProteditOptions {
  ProteditAction action = ProteditAction::kEdit;
  std::vector<std::string> lists;  // the LIST of --export and --import, the LISTs of --check
  std::string file;                // the FILE of --import, "" when absent
  std::optional<Charset> charset;  // --charset=NAME; none: the one TERM implies
};

// Reads argv. Options are taken in order and the first --help, --version or
// bad option decides; an operand, wherever it stands, is an error only when
// no option decided, except the FILE of --import and the further LISTs of
// --check. Two of --export, --import and --check are a usage error, and so
// is --import without FILE while standard input is a terminal, and an
// unknown --charset name. A usage error's line (getopt's, or "protedit:
// unexpected argument 'foo'") is written to standard error here. argv[0] is
// replaced by the program's name.
ProteditOptions ReadProteditOptions(int argc, char** argv);

// REQUIRES: options.action is kHelp, kVersion or kUsageError. Writes the help text, the version
// line or the usage line and gives the exit status (0, or 2 after a usage error).
int RunOptionAction(const ProteditOptions& options);

}  // namespace vt
