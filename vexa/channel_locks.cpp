/*
 * Create allocates all count locks first, then creates them in order and stops at the first
 * failure. Each name takes the 0-based index while the log shows it 1-based: with the default
 * format, unit Ax and index 0 give AxSmph00, logged as Ch(1). Destroy closes m_count locks and
 * frees the array.
 */
#include "vexa/channel_locks.h"

#include <cstdio>
#include <new>

#include "support/logfile.h"
#include "vexa/frame.h"

namespace vexa {

bool ChannelLocks::Create(const char* unit, int count, uint32_t stepType, uint32_t failType,
                          const LockNaming& naming) {
  // Kept for the log lines Destroy writes.
  m_naming = naming;
  m_locks.reset(new (std::nothrow) SmphCtrl[count]);
  if (!m_locks) return false;
  m_count = count;
  for (int i = 0; i < count; ++i) {
    char smphName[300];
    std::snprintf(smphName, sizeof smphName, naming.nameFormat, unit, i);
    const bool ok = m_locks[i].Create(smphName);
    Log().Writef(ok ? stepType : failType, "%s: CreateSemaphore: %s%s: %s(%d)-Name(%s)", unit, naming.what,
                 ok ? "OK" : "NG", naming.index, i + 1, smphName);
    if (!ok) return false;
  }
  return true;
}

void ChannelLocks::Destroy(const char* unit, uint32_t type) {
  if (!m_locks) return;
  for (int i = 0; i < m_count; ++i) {
    Log().Writef(type, "%s: %s: %s%s(%d)", unit, m_naming.destroyVerb, m_naming.what, m_naming.index, i + 1);
    m_locks[i].Close();
  }
  m_locks.reset();
  m_count = 0;
}

}  // namespace vexa
