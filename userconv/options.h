// userconv's command line: --help, --version, and the options of a run,
// --force, --check and --charset.
#pragma once

#include <optional>

#include "charset.h"

namespace vt {

enum class UserconvAction {
  kConvert,     // USERS into USERSNEW
  kCheck,       // --check: report on USERS, write no file
  kHelp,        // --help, -h
  kVersion,     // --version
  kUsageError,  // a bad option or an operand; its line is already on standard error
};

struct UserconvOptions {
  UserconvAction action = UserconvAction::kConvert;
  bool force = false;              // --force: USERS is release 1.21 whatever its length
  std::optional<Charset> charset;  // --charset=NAME; none: the one TERM implies
};

// Reads the options in order; --help or --version decides at once, and a
// bad option, an unknown --charset name or an operand is a usage error (its
// line written here).
UserconvOptions ReadUserconvOptions(int argc, char** argv);

// REQUIRES: action is kHelp, kVersion or kUsageError. Answers it and gives
// the exit status (0, or 2 after a usage error).
int AnswerUserconvOption(const UserconvOptions& options);

}  // namespace vt
