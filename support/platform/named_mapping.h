// Named shared memory that lives while any handle to it is open (see named_object.h).
#pragma once

#include <cstddef>

#include "support/platform/named_object.h"

namespace platform {

class NamedMapping {
 public:
  NamedMapping() = default;
  ~NamedMapping() { Close(); }
  NamedMapping(const NamedMapping&) = delete;
  NamedMapping& operator=(const NamedMapping&) = delete;

  // Opens the mapping `name`, creating it with `size` zero bytes when nobody holds it
  // (*created = true). An existing mapping keeps the size its creator gave: Size() tells how
  // many bytes View() really covers, which may be more or less than asked for.
  // Fails when already open, on a bad name, or when the name belongs to a semaphore.
  bool Open(const char* name, size_t size, bool* created);
  void* View() const { return m_view; }
  size_t Size() const { return m_size; }
  bool IsOpen() const { return m_view != nullptr; }
  void Close();

 private:
  detail::ObjectHandle m_handle;
  void* m_view = nullptr;
  size_t m_size = 0;
};

}  // namespace platform
