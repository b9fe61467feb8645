// The text-form options (--export, --import, --check) run in a program of
// their own, protedit-text, so that the TOML library and the C++ streams it
// needs are not loaded with every start of the editor. protedit hands such a
// command line on to it unchanged. The default build installs the helper as
// a file of its own; a fully static build carries its bytes inside protedit,
// to stay one file to copy.
#pragma once

namespace vt {

// The helper's file name, found beside protedit (the build tree) or in
// ../lib/vantorel-tools/ from protedit's folder (an installation). The
// embedded helper runs under this name too.
inline constexpr const char* kTextHelperName = "protedit-text";

// Runs the helper with argv (protedit's own command line, null-terminated)
// in place of this program. When it cannot be started, one line on
// standard error and exit status 2.
[[noreturn]] void RunTextHelper(char* const argv[]);

// The failure of either way of starting it: "protedit: cannot run <what>:
// <the system's message for err>" on standard error, then exit status 2.
[[noreturn]] void FailTextHelper(const char* what, int err);

}  // namespace vt
