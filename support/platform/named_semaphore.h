// Named semaphore with maximum count 1 and initial count 1, shared between processes.
//
// The contract both systems keep:
// - Taking and giving back: Wait takes the semaphore when its count is 1 (a name nobody holds
//   starts with count 1); Release gives it back. Any thread or process may give it back, not
//   only the one that took it; giving back one that is not taken fails.
// - A dead taker is detected by the waiters: a waiter that finds the semaphore held by a process
//   that no longer exists (killed, or gone without giving it back; a pid now used by a process
//   with another start time counts as gone) takes it over, and a timed wait checks once more as
//   it is about to time out. Bounds, from the taker's death to a waiter holding the semaphore:
//     Linux: kHolderCheckMs plus a scheduling delay.
//     Windows: the same for a taker killed while holding it. A taker killed in the instant
//       between taking and recording itself (or a releaser between clearing its record and
//       giving back) leaves no taker to check: that is taken over after 20 * kHolderCheckMs in
//       which the semaphore stayed taken, unrecorded and not given back. At process exit, where
//       the system has ended the other threads first, a semaphore one of them held is taken over
//       by the unload handler that waits for it.
//   How each half holds and checks the taker: posix/named_semaphore.cpp (one futex word) and
//   win32/named_semaphore.cpp (the system's semaphore and a holder record beside it).
// - Wait returns kWaitObject0 when it took a semaphore that was given back, and kWaitAbandoned
//   when it took it over from a taker that died holding it (the "previous owner died" result).
//   Both mean the caller now holds it. After kWaitAbandoned the data the semaphore guards may
//   be half updated: the caller repairs it, or the data is written so that a kill at any
//   instruction leaves it valid. Exactly one waiter gets kWaitAbandoned per dead taker.
// - A dead waiter leaves nothing that blocks the others.
#pragma once

#include <cstdint>

#include "support/platform/named_object.h"

namespace platform {

constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitAbandoned = 0x80;
constexpr uint32_t kWaitTimeout = 0x102;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// True for both results that leave the caller holding the semaphore.
constexpr bool Taken(uint32_t waitResult) { return waitResult == kWaitObject0 || waitResult == kWaitAbandoned; }

// How often a waiter checks the taker: the bound for replacing a dead one (see above).
constexpr uint32_t kHolderCheckMs = 50;

class NamedSemaphore {
 public:
  NamedSemaphore() = default;
  ~NamedSemaphore() { Close(); }
  NamedSemaphore(const NamedSemaphore&) = delete;
  NamedSemaphore& operator=(const NamedSemaphore&) = delete;

  // Opens `name`; a semaphore nobody holds starts with count 1. Fails when already open, on a
  // bad name, or when the name belongs to a mapping (or to a semaphore of another layout).
  bool Open(const char* name);
  // Takes the semaphore, waiting at most `ms` (kInfinite: no limit); never sleeps past the
  // time-out, measured on the monotonic clock. kWaitObject0 or kWaitAbandoned (taken, see
  // above), kWaitTimeout, or kWaitFailed.
  uint32_t Wait(uint32_t ms);
  // Gives it back; false (EOVERFLOW) when the count is already 1, or when not open.
  bool Release();
  bool IsOpen() const { return m_state != nullptr; }
  void Close();

  struct State;

 private:
  detail::ObjectHandle m_handle;
  State* m_state = nullptr;
};

}  // namespace platform
