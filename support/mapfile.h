// A named shared-memory mapping: lives while any process holds it, zero-filled by whichever
// process creates it.
#pragma once

#include <cstdint>

#include "support/platform/named_mapping.h"

class MapFile {
 public:
  MapFile() = default;
  virtual ~MapFile() { Close(); }
  MapFile(const MapFile&) = delete;
  MapFile& operator=(const MapFile&) = delete;

  // Creates or opens the mapping `name`. An existing mapping keeps its creator's size, so
  // Size() may differ from `size`: users must not touch the view past Size(). False when
  // already open (the open one is untouched), for a size <= 0 or a bad name.
  bool Open(const char* name, int32_t size);
  void Close();
  void* View() const { return m_map.View(); }
  // 1 when this Open created (and zero-filled) the mapping.
  int32_t IsCreator() const { return m_created; }
  // Bytes the view really covers (0 while closed).
  int32_t Size() const { return static_cast<int32_t>(m_map.Size()); }
  const char* Name() const { return m_name; }

 private:
  platform::NamedMapping m_map;
  char m_name[260] = {};
  int32_t m_created = 0;
};
