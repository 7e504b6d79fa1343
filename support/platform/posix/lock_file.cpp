#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "support/platform/detail/lock_file.h"
#include "support/platform/error.h"
#include "support/platform/lock_file.h"
#include "support/platform/posix/file.h"

namespace platform {

namespace detail {

intptr_t OpenLockFile(const char* path) {
  // Never through a symbolic link (ELOOP): a link planted at path would have this process
  // truncate and write whatever file it points to. Only a regular file serves (EINVAL).
  return posix::OpenRegular(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600, EINVAL);
}

// flock belongs to the open file description: a second open in this process conflicts too.
int LockExclusive(intptr_t handle, bool wait) {
  int rc;
  do rc = flock(static_cast<int>(handle), wait ? LOCK_EX : LOCK_EX | LOCK_NB);
  while (rc == -1 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

int64_t ReadLockFileStart(intptr_t handle, char* text, size_t size) { return pread(static_cast<int>(handle), text, size, 0); }

bool WriteLockFile(intptr_t handle, const char* text, size_t length) {
  const int fd = static_cast<int>(handle);
  if (ftruncate(fd, 0) != 0 || pwrite(fd, text, length, 0) != static_cast<ssize_t>(length)) {
    SetLastErrno(errno);
    return false;
  }
  return true;
}

void CloseLockFile(intptr_t handle) { close(static_cast<int>(handle)); }

void EmptyAndClose(intptr_t handle) {
  const int fd = static_cast<int>(handle);
  (void)!ftruncate(fd, 0);
  close(fd);
}

}  // namespace detail

long CurrentProcessId() { return static_cast<long>(getpid()); }

}  // namespace platform
