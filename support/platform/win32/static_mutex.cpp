/*
 * Keeps an SRWLOCK in the pointer-sized m_lock; once process exit has ended the other threads,
 * lock and unlock skip the lock entirely.
 */
#include "support/platform/static_mutex.h"

#include <windows.h>

#include "support/platform/process.h"

namespace platform {

static_assert(sizeof(SRWLOCK) == sizeof(void*));

void StaticMutex::lock() {
  if (!ProcessEnding()) AcquireSRWLockExclusive(reinterpret_cast<SRWLOCK*>(&m_lock));
}

void StaticMutex::unlock() {
  if (!ProcessEnding()) ReleaseSRWLockExclusive(reinterpret_cast<SRWLOCK*>(&m_lock));
}

}  // namespace platform
