/*
 * Handles SIGINT and SIGTERM synchronously. A thread blocks them with BlockStopSignals, then
 * collects them with WaitStopSignal through sigwaitinfo or sigtimedwait instead of handlers.
 * WriteUnlessStopped alternates a check for a pending stop signal with polled writes, so a long
 * write ends early once a stop arrives.
 */
#include "support/platform/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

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

// pthread_sigmask changes only the calling thread's mask; threads created afterwards inherit it.
bool BlockStopSignals() {
  const sigset_t set = StopSet();
  const int rc = pthread_sigmask(SIG_BLOCK, &set, nullptr);
  if (rc != 0) SetLastErrno(rc);
  return rc == 0;
}

int WriteUnlessStopped(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  // Chunks of one page: a pipe or terminal that polls writable takes that much without blocking.
  constexpr size_t kChunk = 4096;
  while (size > 0) {
    // A zero timeout only takes a stop signal that is already pending; its number is returned and
    // the unwritten rest is dropped.
    const int sig = WaitStopSignal(0);
    if (sig != 0) return sig;
    pollfd out{fd, POLLOUT, 0};
    // The 100 ms poll limits how long a stop signal goes unnoticed while the descriptor stays
    // full.
    const int ready = poll(&out, 1, 100);
    if (ready < 0 && errno != EINTR) {
      SetLastErrno(errno);
      return -1;
    }
    if (ready <= 0) continue;
    if ((out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (out.revents & POLLOUT) == 0) {
      SetLastErrno(EPIPE);
      return -1;
    }
    const ssize_t n = write(fd, p, size < kChunk ? size : kChunk);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      SetLastErrno(errno);
      return -1;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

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
      // For example, 1500 ms becomes {1 s, 500000000 ns}.
      const timespec wait{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
      sig = sigtimedwait(&set, nullptr, &wait);
    }
    if (sig > 0) return sig;
    // EAGAIN means sigtimedwait timed out, reported as 0. Other failures also return 0 after
    // recording errno.
    if (errno == EAGAIN) return 0;
    if (errno != EINTR) {
      SetLastErrno(errno);
      return 0;
    }
  }
}

}  // namespace platform
