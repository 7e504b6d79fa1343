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
// replaced within kHolderCheckMs plus a scheduling delay.
//
// The contract both systems keep (the Windows half records the taker beside the system's own
// semaphore, see win32/named_semaphore.cpp, and detects a dead one in the same time):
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
