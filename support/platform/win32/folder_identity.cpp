#include "support/platform/folder_identity.h"

#include <windows.h>

#include "support/platform/win32/system.h"
#include "support/platform/win32/system_error.h"

namespace platform {

// The volume's serial number and the folder's file index, read from a handle to the folder
// itself (a link or junction as the folder is followed to it).
bool IdentifyFolder(const std::string& folder, FolderIdentity* id) {
  std::wstring wide;
  if (!win32::Widen(folder, wide)) return false;
  HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return win32::FailFromSystem();
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  if (!ok) win32::FailFromSystem();
  CloseHandle(handle);
  if (!ok) return false;
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace platform
