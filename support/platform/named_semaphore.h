// Named semaphore with maximum count 1 and initial count 1, shared between processes.
//
// The object (see named_object.h) holds one 64-bit lock word, and nothing else:
//   0                      free (count 1)
//   bits 0..30             pid of the process that took it (count 0)
//   bit 31                 "waiters may sleep": the releaser must wake one
//   bits 32..63            that process's start time (/proc/<pid>/stat field 22, low 32 bits;
//                          0 when it could not be read: the pid alone identifies it)
// Taking is one compare-and-swap from 0 to the caller's identity, giving back is one exchange
// to 0 (plus a futex wake when the waiters bit was set); neither makes a system call when
// nobody waits. Any thread or process may give it back. Waiters sleep on the low half of the
// word with a shared futex.
//
// No state a killed process leaves behind can block the others: a killed waiter leaves at
// most a stale waiters bit (one spare wake), and a killed taker leaves its identity in the
// word. A waiter that has seen the same taker for kHolderCheckMs (and any timed wait that is
// about to time out) checks that taker: when its pid is gone, is a zombie, or now belongs to a
// process with another start time, the waiter takes the word over with a compare-and-swap
// from the dead identity to its own, so exactly one waiter wins. A dead taker is therefore
// replaced within kHolderCheckMs plus a scheduling delay; the data it guarded may be half
// updated, as with any crashed holder.
#pragma once

#include <cstdint>

#include "support/platform/named_object.h"

namespace platform {

constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitTimeout = 0x102;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// The recovery bound for a dead taker (see above).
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
  // time-out, measured on the monotonic clock.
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
