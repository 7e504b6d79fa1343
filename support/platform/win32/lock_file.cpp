// The lock is a LockFileEx range far past the end of the file, so the holder's id at the start
// stays readable by those who find the lock taken. Windows drops it when the handle closes or
// the process ends, also when it is killed; the range lock conflicts with every other handle,
// so a second TryAcquire in the same process fails as well.
#include <windows.h>

#include <cerrno>

#include "support/platform/detail/lock_file.h"
#include "support/platform/error.h"
#include "support/platform/lock_file.h"
#include "support/platform/win32/system.h"
#include "support/platform/win32/system_error.h"

namespace platform {

namespace {

constexpr DWORD kLockOffsetHigh = 0x40000000;  // byte 2^62

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool Truncate(HANDLE file) {
  LARGE_INTEGER zero{};
  return SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

}  // namespace

namespace detail {

// Never through a symbolic link or junction (ELOOP); anything else that is not a plain disk
// file is refused (EINVAL).
intptr_t OpenLockFile(const char* path) {
  std::wstring wide;
  if (!win32::Widen(path, wide)) return -1;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    win32::FailFromSystem();
    return -1;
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
    return -1;
  }
  return reinterpret_cast<intptr_t>(file);
}

int LockExclusive(intptr_t handle, bool wait) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  if (LockFileEx(AsHandle(handle), LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY), 0, 1, 0, &at))
    return 0;
  const DWORD e = GetLastError();
  return e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ? EWOULDBLOCK : win32::ErrnoOf(e);
}

int64_t ReadLockFileStart(intptr_t handle, char* text, size_t size) {
  OVERLAPPED at{};
  DWORD n = 0;
  if (!ReadFile(AsHandle(handle), text, static_cast<DWORD>(size), &n, &at)) return 0;
  return n;
}

bool WriteLockFile(intptr_t handle, const char* text, size_t length) {
  HANDLE file = AsHandle(handle);
  DWORD written = 0;
  if (!Truncate(file) || !WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr) ||
      written != static_cast<DWORD>(length))
    return win32::FailFromSystem();
  return true;
}

void CloseLockFile(intptr_t handle) { CloseHandle(AsHandle(handle)); }

void EmptyAndClose(intptr_t handle) {
  HANDLE file = AsHandle(handle);
  Truncate(file);
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(file, 0, 1, 0, &at);
  CloseHandle(file);
}

}  // namespace detail

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

}  // namespace platform
