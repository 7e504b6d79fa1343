/*
 * NamedMapping opens a mapping-type named object and keeps its view and real size, set only when
 * Open succeeds.
 */
#include "support/platform/named_mapping.h"

#include <cerrno>

#include "support/platform/error.h"

namespace platform {

bool NamedMapping::Open(const char* name, size_t size, bool* created) {
  if (m_view != nullptr) {
    SetLastErrno(EBUSY);
    return false;
  }
  bool fresh = false;
  void* view = nullptr;
  size_t actual = 0;
  if (!detail::OpenObject(name, detail::ObjectType::kMapping, size, nullptr, m_handle, &view, &actual, &fresh))
    return false;
  m_view = view;
  m_size = actual;
  if (created != nullptr) *created = fresh;
  return true;
}

void NamedMapping::Close() {
  // Clearing view and size turns IsOpen false, so a later Open is accepted.
  detail::CloseObject(m_handle);
  m_view = nullptr;
  m_size = 0;
}

}  // namespace platform
