// The text-form options (--export, --import, --check) run in a program of
// their own, protedit-text, so that the TOML library and the C++ streams it
// needs are not loaded with every start of the editor. protedit hands such a
// command line on to it unchanged.
#pragma once

namespace vt {

// The helper's file name, found beside protedit (the build tree) or in
// ../lib/vantorel-tools/ from protedit's folder (an installation).
inline constexpr const char* kTextHelperName = "protedit-text";

// Runs the helper with argv (protedit's own command line, null-terminated)
// in place of this program. When it cannot be started, one line on
// standard error and exit status 2.
[[noreturn]] void RunTextHelper(char* const argv[]);

}  // namespace vt
