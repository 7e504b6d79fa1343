/*
 * Builds the set of SIGINT and SIGTERM on each call and blocks, unblocks or synchronously takes
 * those signals for the calling thread.
 */
#include "support/platform/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

#include "support/platform/error.h"

namespace platform {

namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

bool BlockStopSignals() {
  const sigset_t set = StopSet();
  const int rc = pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // pthread_sigmask returns its error number instead of setting errno.
  if (rc != 0) SetLastError(rc);
  return rc == 0;
}

void UnblockStopSignals() {
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int WaitStopSignal(int timeoutMs) {
  const sigset_t set = StopSet();
  for (;;) {
    int sig;
    if (timeoutMs < 0) {
      sig = sigwaitinfo(&set, nullptr);
    } else {
      // For example, 2500 ms becomes {2 s, 500000000 ns}.
      const timespec wait{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
      sig = sigtimedwait(&set, nullptr, &wait);
    }
    if (sig > 0) return sig;
    // EAGAIN from sigtimedwait is the time-out.
    if (errno == EAGAIN) return 0;
    // On EINTR the loop waits again for the whole timeoutMs, not what was left.
    if (errno != EINTR) {
      SetLastError(errno);
      return 0;
    }
  }
}

}  // namespace platform
