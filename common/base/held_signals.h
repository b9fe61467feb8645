// Ctrl-C (SIGINT), SIGTERM and SIGHUP held back over work that must not be
// cut short, such as a file rewritten in place. A signal that comes
// meanwhile waits; once released, it acts as it would have (the console's
// signal paths end the program).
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

// Holds the three signals until ReleaseSignals. Holding twice is harmless.
void HoldSignals(HeldSignals& h);

// True when one of them came while held and waits.
bool SignalWaits(const HeldSignals& h);

// Gives the mask before back: a signal that waits acts now.
void ReleaseSignals(HeldSignals& h);

}  // namespace vt
