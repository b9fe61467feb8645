// Files to remove when the program is ended by a signal or a fatal report:
// the temporary files of replacements in progress. Removal is
// async-signal-safe, so the signal paths call it.
#pragma once

namespace vt {

// Remembers path (copied) until it is forgotten. At most a few at once.
void RegisterCleanupPath(const char* path);
void ForgetCleanupPath(const char* path);

// Unlinks every registered path. Async-signal-safe; safe to call twice.
void RemoveCleanupPaths();

}  // namespace vt
