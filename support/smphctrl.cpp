/*
 * Wraps a platform named semaphore as a lock. Create records the name and opens the semaphore, and
 * Lock, Unlock and Close pass straight through to it.
 */
#include "support/smphctrl.h"

#include <cstring>

bool SmphCtrl::Create(const char* name) {
  if (m_smph.IsOpen() || name == nullptr || std::strlen(name) >= sizeof m_name) return false;
  std::strcpy(m_name, name);
  return m_smph.Open(name);
}

uint32_t SmphCtrl::Lock(uint32_t ms) { return m_smph.Wait(ms); }

bool SmphCtrl::Unlock() { return m_smph.Release(); }

void SmphCtrl::Close() { m_smph.Close(); }
