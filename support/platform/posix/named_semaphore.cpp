#include "support/platform/named_semaphore.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>

#include "support/platform/clock.h"
#include "support/platform/error.h"
#include "support/platform/detail/named_semaphore.h"

// The semaphore is a named object (named_object.h) holding one 64-bit lock word, and nothing else:
//   0                      free (count 1)
//   bits 0..30             pid of the process that took it (count 0)
//   bit 31                 "waiters may sleep": the releaser must wake one
//   bits 32..63            that process's start time (/proc/<pid>/stat field 22, low 32 bits;
//                          0 when it could not be read: the pid alone identifies it)
// Taking is one compare-and-swap from 0 to the caller's identity, giving back is one exchange
// to 0 (plus a futex wake when the waiters bit was set); neither makes a system call when
// nobody waits. Waiters sleep on the low half of the word with a shared futex.
//
// No state a killed process leaves behind can block the others: a killed waiter leaves at
// most a stale waiters bit (one spare wake), and a killed taker leaves its identity in the
// word. A waiter that has seen the same taker for kHolderCheckMs (and any timed wait that is
// about to time out) checks that taker: when its pid is gone, is a zombie, or now belongs to a
// process with another start time, the waiter takes the word over with a compare-and-swap
// from the dead identity to its own, so exactly one waiter wins. A dead taker is therefore
// replaced within kHolderCheckMs plus a scheduling delay.
namespace platform {

struct NamedSemaphore::State {
  std::atomic<uint64_t> word;
};

namespace {

static_assert(std::atomic<uint64_t>::is_always_lock_free);

constexpr uint64_t kWaiters = 0x80000000u;
constexpr uint64_t kHolderCheckNs = uint64_t{kHolderCheckMs} * 1000 * 1000;

// The futex is the low half of the word: the pid and the waiters bit.
uint32_t* FutexAddress(NamedSemaphore::State* state) {
  auto* half = reinterpret_cast<uint32_t*>(&state->word);
  return std::endian::native == std::endian::little ? half : half + 1;
}

// Sleeps while the low half is still `expected`, at most until `deadlineNs` (MonotonicNs).
// 0 when woken or timed out or the value had changed; -1 (errno) on a real failure.
int FutexWaitUntil(uint32_t* address, uint32_t expected, uint64_t deadlineNs) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(deadlineNs / 1000000000u);
  until.tv_nsec = static_cast<long>(deadlineNs % 1000000000u);
  // Not FUTEX_PRIVATE_FLAG: the word lives in a file every process maps. WAIT_BITSET takes an
  // absolute CLOCK_MONOTONIC time, the clock MonotonicNs reads.
  const long rc = syscall(SYS_futex, address, FUTEX_WAIT_BITSET, expected, &until, nullptr, FUTEX_BITSET_MATCH_ANY);
  if (rc == 0 || errno == EAGAIN || errno == EINTR || errno == ETIMEDOUT) return 0;
  return -1;
}

void FutexWakeOne(uint32_t* address) { syscall(SYS_futex, address, FUTEX_WAKE, 1, nullptr, nullptr, 0); }

// The word this process writes when it takes a semaphore. getpid() and /proc are not read per
// Wait: the identity is cached, and reset in a forked child.
std::atomic<uint64_t> g_self{0};

uint64_t Self() {
  uint64_t self = g_self.load(std::memory_order_relaxed);
  if (self == 0) {
    static const int registered = pthread_atfork(nullptr, nullptr, [] { g_self.store(0, std::memory_order_relaxed); });
    (void)registered;
    self = detail::ReadTakerIdentity();
    g_self.store(self, std::memory_order_relaxed);
  }
  return self;
}

uint32_t WaitContended(NamedSemaphore::State* state, uint64_t self, uint32_t ms) {
  uint64_t now = MonotonicNs();
  const uint64_t deadline = ms == kInfinite ? UINT64_MAX : now + uint64_t{ms} * 1000000u;
  uint64_t watched = 0;  // the taker we wait for, and when to check it is still alive
  uint64_t checkAt = 0;
  for (;;) {
    uint64_t word = state->word.load(std::memory_order_relaxed);
    if (word == 0) {
      // Others may be asleep: keep the waiters bit so that our release wakes one of them.
      if (state->word.compare_exchange_weak(word, self | kWaiters, std::memory_order_acquire,
                                            std::memory_order_relaxed))
        return kWaitObject0;
      continue;
    }
    const uint64_t holder = word & ~kWaiters;
    now = MonotonicNs();
    if (holder != watched) {
      watched = holder;
      checkAt = now + kHolderCheckNs;
    }
    const bool expired = now >= deadline;
    if (expired || now >= checkAt) {
      if (detail::TakerGone(holder)) {
        // Exactly one waiter replaces the dead identity; the others see a live taker again.
        if (state->word.compare_exchange_strong(word, self | kWaiters, std::memory_order_acquire,
                                                std::memory_order_relaxed))
          return kWaitAbandoned;
        continue;
      }
      if (expired) return kWaitTimeout;
      checkAt = now + kHolderCheckNs;
    }
    if ((word & kWaiters) == 0) {
      if (!state->word.compare_exchange_weak(word, word | kWaiters, std::memory_order_relaxed)) continue;
      word |= kWaiters;
    }
    const uint64_t wakeAt = checkAt < deadline ? checkAt : deadline;
    if (FutexWaitUntil(FutexAddress(state), static_cast<uint32_t>(word), wakeAt) != 0) {
      SetLastErrno(errno);
      return kWaitFailed;
    }
  }
}

}  // namespace

bool NamedSemaphore::Open(const char* name) {
  if (m_state != nullptr) {
    SetLastErrno(EBUSY);
    return false;
  }
  void* payload = nullptr;
  size_t size = 0;
  bool created = false;
  // A fresh object is zero-filled: a free word, count 1.
  if (!detail::OpenObject(name, detail::ObjectType::kSemaphore, sizeof(State), nullptr, m_handle, &payload, &size,
                          &created))
    return false;
  if (size != sizeof(State)) {
    detail::CloseObject(m_handle);
    SetLastErrno(EPROTO);
    return false;
  }
  m_state = static_cast<State*>(payload);
  return true;
}

uint32_t NamedSemaphore::Wait(uint32_t ms) {
  if (m_state == nullptr) {
    SetLastErrno(EBADF);
    return kWaitFailed;
  }
  const uint64_t self = Self();
  uint64_t free = 0;
  if (m_state->word.compare_exchange_strong(free, self, std::memory_order_acquire, std::memory_order_relaxed))
    return kWaitObject0;
  return WaitContended(m_state, self, ms);
}

bool NamedSemaphore::Release() {
  if (m_state == nullptr) {
    SetLastErrno(EBADF);
    return false;
  }
  const uint64_t old = m_state->word.exchange(0, std::memory_order_release);
  if (old == 0) {
    SetLastErrno(EOVERFLOW);
    return false;
  }
  if ((old & kWaiters) != 0) FutexWakeOne(FutexAddress(m_state));
  return true;
}

void NamedSemaphore::Close() {
  detail::CloseObject(m_handle);
  m_state = nullptr;
}

}  // namespace platform
