/*
 * Takes the table's gate semaphore on construction, waiting without limit, and gives it back on
 * destruction only if it was taken.
 */
#include "support/procgate.h"

#include <cstdio>

ProcGate::ProcGate(const char* mapName) {
  if (mapName == nullptr) return;
  char name[260];
  const int n = std::snprintf(name, sizeof name, "%s.Gate", mapName);
  if (n < 0 || static_cast<size_t>(n) >= sizeof name) return;
  if (!m_smph.Create(name)) return;
  m_held = platform::Taken(m_smph.Lock(platform::kInfinite));
}

ProcGate::~ProcGate() {
  if (m_held) m_smph.Unlock();
}
