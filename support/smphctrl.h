// A named semaphore with maximum count 1, used as a lock across threads and processes.
#pragma once

#include <cstdint>

#include "support/platform/named_semaphore.h"

class SmphCtrl {
 public:
  SmphCtrl() = default;
  ~SmphCtrl() { Close(); }
  SmphCtrl(const SmphCtrl&) = delete;
  SmphCtrl& operator=(const SmphCtrl&) = delete;

  // Creates the semaphore (count 1) or opens the existing one with its current count.
  bool Create(const char* name);
  // platform::kWaitObject0 or kWaitAbandoned (taken; the second after a taker died holding it,
  // see named_semaphore.h), kWaitTimeout or kWaitFailed; ms may be platform::kInfinite.
  uint32_t Lock(uint32_t ms);
  // False when the count is already 1 or nothing is open.
  bool Unlock();
  void Close();
  bool IsOpen() const { return m_smph.IsOpen(); }
  const char* Name() const { return m_name; }

 private:
  platform::NamedSemaphore m_smph;
  char m_name[260] = {};
};
