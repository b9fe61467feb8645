#include "held_signals.h"

#include "sys_io.h"

namespace vt {

namespace {

// Ctrl-C and every signal whose default is to end the program without a
// fault (the console's ending signals, terminal.h).
constexpr int kHeld[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                         SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL};

sigset_t HeldSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kHeld) sigaddset(&set, sig);
  return set;
}

}  // namespace

HeldSignals::~HeldSignals() { ReleaseSignals(*this); }

void HoldSignals(HeldSignals& h) {
  if (h.held) return;
  // A mask that cannot be changed leaves the signals acting at once, as
  // they always did.
  h.held = SysBlockSomeSignals(HeldSet(), h.before) == 0;
}

bool SignalWaits(const HeldSignals& h) {
  if (!h.held) return false;
  sigset_t pending;
  if (SysPendingSignals(pending) != 0) return false;
  for (const int sig : kHeld) {
    if (sigismember(&pending, sig) != 1 || sigismember(&h.before, sig) == 1) continue;
    // An ignored signal waits too, but will do nothing once released.
    struct sigaction action {};
    if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) return true;
  }
  return false;
}

void ReleaseSignals(HeldSignals& h) {
  if (!h.held) return;
  h.held = false;
  (void)SysSetSignalMask(h.before);  // the mask it had: cannot fail
}

}  // namespace vt
