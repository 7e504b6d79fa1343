#include "support/platform/named_object.h"

#include <windows.h>

#include <cerrno>
#include <string>

#include "support/platform/error.h"
#include "support/platform/runtime_dir.h"
#include "support/platform/win32/system.h"
#include "support/platform/win32/system_error.h"

namespace platform::detail {

namespace {

constexpr size_t kMaxPayload = size_t{1} << 30;

bool Fail(int error) {
  SetLastErrno(error);
  return false;
}

}  // namespace

// The system's named file mapping in the pagefile. The kernel keeps it while any handle is open
// and gives the creator's zero-filled pages to every later opener; it records no size, so an
// existing mapping's size is that of the view the system maps (whole pages). The name space is
// shared with semaphores: a name taken by one is refused (EEXIST).
bool OpenObject(const char* name, ObjectType type, size_t payloadSize, void (*init)(void*), ObjectHandle& handle,
                void** payload, size_t* actualSize, bool* created) {
  if (type != ObjectType::kMapping) return Fail(EINVAL);
  if (name == nullptr || !ValidObjectName(name)) return Fail(EINVAL);
  if (payloadSize == 0 || payloadSize > kMaxPayload) return Fail(EINVAL);
  std::wstring wide;
  if (!win32::Widen(name, wide)) return false;
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                      static_cast<DWORD>(static_cast<uint64_t>(payloadSize) >> 32),
                                      static_cast<DWORD>(payloadSize), wide.c_str());
  if (mapping == nullptr) {
    const DWORD error = GetLastError();
    return Fail(error == ERROR_INVALID_HANDLE ? EEXIST : win32::ErrnoOf(error));
  }
  const bool fresh = GetLastError() != ERROR_ALREADY_EXISTS;
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  MEMORY_BASIC_INFORMATION region{};
  if (view == nullptr || VirtualQuery(view, &region, sizeof region) == 0) {
    const DWORD error = GetLastError();
    if (view != nullptr) UnmapViewOfFile(view);
    CloseHandle(mapping);
    return Fail(win32::ErrnoOf(error));
  }
  if (fresh && init != nullptr) init(view);
  handle.fd = reinterpret_cast<intptr_t>(mapping);
  handle.base = view;
  handle.length = region.RegionSize;
  *payload = view;
  *actualSize = fresh ? payloadSize : static_cast<size_t>(region.RegionSize);
  *created = fresh;
  return true;
}

void CloseObject(ObjectHandle& handle) {
  if (handle.fd == -1) return;
  if (handle.base != nullptr) UnmapViewOfFile(handle.base);
  CloseHandle(reinterpret_cast<HANDLE>(handle.fd));
  handle = ObjectHandle{};
}

}  // namespace platform::detail
