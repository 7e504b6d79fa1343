#include "vexa/channel_locks.h"

#include <cstdio>
#include <new>

#include "support/logfile.h"
#include "vexa/frame.h"

namespace vexa {

bool ChannelLocks::Create(const char* unit, int count, uint32_t stepType, uint32_t failType) {
  m_locks.reset(new (std::nothrow) SmphCtrl[count]);
  if (!m_locks) return false;
  m_count = count;
  for (int i = 0; i < count; ++i) {
    char smphName[300];
    std::snprintf(smphName, sizeof smphName, "%sSmph%02d", unit, i);
    if (!m_locks[i].Create(smphName)) {
      Log().Writef(failType, "%s: CreateSemaphore: NG: Ch(%d)-Name(%s)", unit, i + 1, smphName);
      return false;
    }
    Log().Writef(stepType, "%s: CreateSemaphore: OK: Ch(%d)-Name(%s)", unit, i + 1, smphName);
  }
  return true;
}

void ChannelLocks::Destroy(const char* unit, uint32_t type) {
  if (!m_locks) return;
  for (int i = 0; i < m_count; ++i) {
    Log().Writef(type, "%s: DestroySemaphore: Ch(%d)", unit, i + 1);
    m_locks[i].Close();
  }
  m_locks.reset();
  m_count = 0;
}

}  // namespace vexa
