/*
 * LockFile locks a file through the detail functions, then writes the process id into it so a
 * refused TryAcquire can report the holder. TryAcquire and Acquire differ only in waiting;
 * m_handle carries the lock until Release.
 */
#include "support/platform/lock_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "support/platform/detail/lock_file.h"
#include "support/platform/error.h"

namespace platform {

namespace {

// The holder's id as it wrote it at the start of the file, 0 when there is none.
long ReadPid(intptr_t handle) {
  char text[32] = {};
  // The last byte stays zero for strtol; "4321\n" gives 4321, while no number, zero or negative
  // gives 0.
  if (detail::ReadLockFileStart(handle, text, sizeof text - 1) <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return (end != text && pid > 0) ? pid : 0;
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
  const intptr_t handle = detail::OpenLockFile(path);
  if (handle == -1) return false;
  const int error = detail::LockExclusive(handle, wait);
  if (error != 0) {
    // The holder's id is read only when another holder blocks the lock.
    if (error == EWOULDBLOCK && holderPid != nullptr) *holderPid = ReadPid(handle);
    detail::CloseLockFile(handle);
    SetLastErrno(error);
    return false;
  }
  char text[32];
  const int len = std::snprintf(text, sizeof text, "%ld\n", CurrentProcessId());
  // If the id cannot be written, closing the handle gives the lock up again.
  if (!detail::WriteLockFile(handle, text, static_cast<size_t>(len))) {
    detail::CloseLockFile(handle);
    return false;
  }
  m_handle = handle;
  return true;
}

void LockFile::Release() {
  if (m_handle == -1) return;
  detail::EmptyAndClose(m_handle);
  m_handle = -1;
}

}  // namespace platform
