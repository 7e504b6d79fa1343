// The open of every regular file of the POSIX half (File, LockFile) (internal).
#pragma once

namespace platform::posix {

// open(2) with `flags` and `mode`, made close-on-exec, non-blocking and never a controlling
// terminal, then kept only when it is a regular file. The descriptor, or -1 with LastErrno the
// errno of the open or `notRegularError` when something other than a regular file was opened.
int OpenRegular(const char* path, int flags, int mode, int notRegularError);

}  // namespace platform::posix
