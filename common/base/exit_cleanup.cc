// The registered paths live in fixed static storage so that the signal
// paths can unlink them without allocating or taking locks.
#include "exit_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace vt {

namespace {

constexpr int kMaxPaths = 4;
constexpr std::size_t kMaxPathLength = 4096;

// Invariant: a slot is in use exactly when in_use is set; the path is
// written completely before in_use is set and in_use is cleared before the
// path is touched again, so a handler never sees a half-written path.
struct Slot {
  volatile std::sig_atomic_t in_use;
  char path[kMaxPathLength];
};

Slot slots[kMaxPaths];

}  // namespace

void RegisterCleanupPath(const char* path) {
  const std::size_t len = std::strlen(path);
  if (len >= kMaxPathLength) return;  // cannot be kept whole; nothing to remove then
  for (Slot& slot : slots) {
    if (slot.in_use) continue;
    std::memcpy(slot.path, path, len + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.in_use = 1;
    return;
  }
}

void ForgetCleanupPath(const char* path) {
  for (Slot& slot : slots) {
    if (slot.in_use && std::strcmp(slot.path, path) == 0) {
      slot.in_use = 0;
      return;
    }
  }
}

void RemoveCleanupPaths() {
  for (Slot& slot : slots) {
    if (!slot.in_use) continue;
    slot.in_use = 0;
    ::unlink(slot.path);
  }
}

}  // namespace vt
