// Named semaphore with maximum count 1 and initial count 1, shared between processes.
//
// The object (see named_object.h) holds a process-shared robust mutex, a condition variable,
// the count and the pid of the process that took it. Any thread or process may release it.
// A waiter takes over a semaphore whose recorded taker process has died, so a crashed holder
// cannot block everybody else for ever.
#pragma once

#include <cstdint>

#include "support/platform/named_object.h"

namespace platform {

constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitTimeout = 0x102;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class NamedSemaphore {
 public:
  NamedSemaphore() = default;
  ~NamedSemaphore() { Close(); }
  NamedSemaphore(const NamedSemaphore&) = delete;
  NamedSemaphore& operator=(const NamedSemaphore&) = delete;

  // Opens `name`; a semaphore nobody holds starts with count 1. Fails when already open, on a
  // bad name, or when the name belongs to a mapping.
  bool Open(const char* name);
  // Takes the semaphore, waiting at most `ms` (kInfinite: no limit).
  uint32_t Wait(uint32_t ms);
  // Gives it back; false when the count is already 1 (or not open).
  bool Release();
  bool IsOpen() const { return m_state != nullptr; }
  void Close();

  struct State;

 private:
  detail::ObjectHandle m_handle;
  State* m_state = nullptr;
};

}  // namespace platform
