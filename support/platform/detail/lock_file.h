// The system calls lock_file.cpp builds on (internal). A handle is the system's own (a
// descriptor or HANDLE), -1 for none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::detail {

// Opens path for reading and writing, creating it (mode 0600) when missing; never through a
// symbolic link (ELOOP), and only a regular file (EINVAL). -1 with LastErrno set.
intptr_t OpenLockFile(const char* path);
// Takes the exclusive lock, waiting for another holder or not: 0, EWOULDBLOCK when another
// holder has it, or the errno-style code of the failure.
int LockExclusive(intptr_t handle, bool wait);
// Reads at most `size` bytes from the start of the file: the number read, 0 or less for none.
int64_t ReadLockFileStart(intptr_t handle, char* text, size_t size);
// Replaces the file's contents with `text`; false with LastErrno set.
bool WriteLockFile(intptr_t handle, const char* text, size_t length);
void CloseLockFile(intptr_t handle);
// Empties the file, drops the lock and closes the handle.
void EmptyAndClose(intptr_t handle);

}  // namespace platform::detail
