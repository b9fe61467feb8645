// protedit's command line: what the operator asked for, read before the
// terminal or any file is touched.
#pragma once

#include <string_view>

namespace vt {

inline constexpr std::string_view kProteditUsage = "Usage: protedit [--help | --version]";

enum class ProteditAction {
  kEdit,        // no options: the interactive editor
  kHelp,        // --help, -h
  kVersion,     // --version
  kUsageError,  // a bad option or an operand; its line is already on standard error
};

struct ProteditOptions {
  ProteditAction action = ProteditAction::kEdit;
};

// Reads argv. Options are taken in order and the first --help, --version or
// bad option decides; an operand, wherever it stands, is an error only when
// no option decided. A usage error's line (getopt's, or "protedit:
// unexpected argument 'foo'") is written to standard error here. argv[0] is
// replaced by the program's name.
ProteditOptions ReadProteditOptions(int argc, char** argv);

// REQUIRES: options.action is not kEdit. Writes the help text, the version line or
// the usage line and gives the exit status (0, or 2 after a usage error).
int RunOptionAction(const ProteditOptions& options);

}  // namespace vt
