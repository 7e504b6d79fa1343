// Win32 error codes as the errno-style codes that LastErrno (error.h) reports on
// every system, so callers test one set of codes.
#pragma once

namespace platform::win32 {

int ErrnoOf(unsigned long systemError);
// Sets LastErrno from GetLastError(); returns false.
bool FailFromSystem();

}  // namespace platform::win32
