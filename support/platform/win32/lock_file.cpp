// The lock is a LockFileEx range far past the end of the file, so the holder's id at the start
// stays readable by those who find the lock taken. Windows drops it when the handle closes or
// the process ends, also when it is killed; the range lock conflicts with every other handle,
// so a second TryAcquire in the same process fails as well.
#include "support/platform/lock_file.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "support/platform/error.h"
#include "support/platform/win32/system.h"
#include "support/platform/win32/system_error.h"

namespace platform {

namespace {

constexpr DWORD kLockOffsetHigh = 0x40000000;  // byte 2^62

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool LockRange(HANDLE file, bool wait) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY), 0, 1, 0, &at) != 0;
}

long ReadPid(HANDLE file) {
  char text[32] = {};
  OVERLAPPED at{};
  DWORD n = 0;
  if (!ReadFile(file, text, sizeof text - 1, &n, &at) || n == 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return (end != text && pid > 0) ? pid : 0;
}

bool Truncate(HANDLE file) {
  LARGE_INTEGER zero{};
  return SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// Opens path (creating it) as a regular file, never through a symbolic link or junction
// (ELOOP); anything else that is not a plain disk file is refused (EINVAL).
HANDLE OpenLockFile(const char* path) {
  std::wstring wide;
  if (!win32::Widen(path, wide)) return INVALID_HANDLE_VALUE;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    win32::FailFromSystem();
    return INVALID_HANDLE_VALUE;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  int refusal = 0;
  if (!GetFileInformationByHandle(file, &info))
    refusal = win32::ErrnoOf(GetLastError());
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    refusal = ELOOP;
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(file) != FILE_TYPE_DISK)
    refusal = EINVAL;
  if (refusal != 0) {
    CloseHandle(file);
    SetLastErrno(refusal);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

}  // namespace

bool LockFile::TryAcquire(const char* path, long* holderPid) { return Take(path, false, holderPid); }

bool LockFile::Acquire(const char* path) { return Take(path, true, nullptr); }

bool LockFile::Take(const char* path, bool wait, long* holderPid) {
  if (holderPid != nullptr) *holderPid = 0;
  if (m_handle != -1 || path == nullptr || path[0] == '\0') {
    SetLastErrno(m_handle != -1 ? EBUSY : EINVAL);
    return false;
  }
  HANDLE file = OpenLockFile(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (!LockRange(file, wait)) {
    const DWORD e = GetLastError();
    const bool taken = e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING;
    if (taken && holderPid != nullptr) *holderPid = ReadPid(file);
    CloseHandle(file);
    SetLastErrno(taken ? EWOULDBLOCK : win32::ErrnoOf(e));
    return false;
  }
  char text[32];
  const int len = std::snprintf(text, sizeof text, "%ld\n", CurrentProcessId());
  DWORD written = 0;
  if (!Truncate(file) || !WriteFile(file, text, static_cast<DWORD>(len), &written, nullptr) ||
      written != static_cast<DWORD>(len)) {
    win32::FailFromSystem();
    CloseHandle(file);
    return false;
  }
  m_handle = reinterpret_cast<intptr_t>(file);
  return true;
}

void LockFile::Release() {
  if (m_handle == -1) return;
  HANDLE file = AsHandle(m_handle);
  Truncate(file);
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(file, 0, 1, 0, &at);
  CloseHandle(file);
  m_handle = -1;
}

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

}  // namespace platform
