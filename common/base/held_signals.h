// Ctrl-C (SIGINT), SIGTERM, SIGHUP and the other signals that end the
// program without a fault (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
// SIGPROF, SIGPOLL) held back over work that must not be cut short, such as
// a file rewritten in place. A signal that comes meanwhile waits; once
// released, it acts as it would have (the console's signal paths end the
// program). SIGKILL and the faults (SIGSEGV and the like) cannot wait.
#pragma once

#include <signal.h>

namespace vt {

struct HeldSignals {
  sigset_t before{};  // the mask before they were held
  bool held = false;

  HeldSignals() = default;
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  ~HeldSignals();  // releases them
};

// Holds them until ReleaseSignals. Holding twice is harmless.
void HoldSignals(HeldSignals& h);

// True when one of them came while held and waits.
bool SignalWaits(const HeldSignals& h);

// Gives the mask before back: a signal that waits acts now.
void ReleaseSignals(HeldSignals& h);

}  // namespace vt
