/*
 * Wraps the platform's named mapping, keeping its name and whether this Open created it.
 */
#include "support/mapfile.h"

#include <cstring>

bool MapFile::Open(const char* name, int32_t size) {
  // The name must fit in m_name together with its NUL.
  if (m_map.IsOpen() || name == nullptr || size <= 0 || std::strlen(name) >= sizeof m_name) return false;
  std::strcpy(m_name, name);
  bool created = false;
  if (!m_map.Open(name, static_cast<size_t>(size), &created)) return false;
  m_created = created ? 1 : 0;
  return true;
}

void MapFile::Close() {
  m_map.Close();
  m_created = 0;
}
