/*
 * Maps Win32 error codes onto errno values so the platform layer reports one set of codes on every
 * system; FailFromSystem applies the mapping to the thread's last system error and records it for
 * LastErrno.
 */
#include "support/platform/win32/system_error.h"

#include <windows.h>

#include <cerrno>

#include "support/platform/error.h"

namespace platform::win32 {

int ErrnoOf(unsigned long systemError) {
  // Several system codes fold into one errno; for example, ERROR_PATH_NOT_FOUND and
  // ERROR_BAD_NETPATH both become ENOENT, and only ERROR_SUCCESS yields 0.
  switch (systemError) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_MOD_NOT_FOUND:
    case ERROR_PROC_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
    case ERROR_USER_MAPPED_FILE:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return ENOMEM;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
    case ERROR_NEGATIVE_SEEK:
      return EINVAL;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_TIMEOUT:
    // WAIT_TIMEOUT, the value a timed-out wait returns, maps to ETIMEDOUT as well.
    case WAIT_TIMEOUT:
      return ETIMEDOUT;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ENOTSUP;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
      return ENODEV;
    case ERROR_TOO_MANY_POSTS:
      return EOVERFLOW;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_DLL_INIT_FAILED:
      return ENOEXEC;
    default:
      // Any unlisted code becomes EIO, so an unknown failure still gives a nonzero errno.
      return EIO;
  }
}

// Returning false lets callers write "return FailFromSystem();" in one step.
bool FailFromSystem() {
  SetLastErrno(ErrnoOf(::GetLastError()));
  return false;
}

}  // namespace platform::win32
