#include "support/platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "support/platform/error.h"
#include "support/platform/posix/file.h"

namespace platform {

namespace {

long ReadPid(int fd) {
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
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
  // Never through a symbolic link (ELOOP): a link planted at path would have this process
  // truncate and write whatever file it points to. Only a regular file serves (EINVAL).
  const int fd = posix::OpenRegular(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600, EINVAL);
  if (fd < 0) return false;
  int rc;
  do rc = flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
  while (rc == -1 && errno == EINTR);
  if (rc != 0) {
    const int e = errno;
    if (e == EWOULDBLOCK && holderPid != nullptr) *holderPid = ReadPid(fd);
    close(fd);
    SetLastErrno(e);
    return false;
  }
  char text[32];
  const int len = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
  if (ftruncate(fd, 0) != 0 || pwrite(fd, text, static_cast<size_t>(len), 0) != len) {
    const int e = errno;
    close(fd);
    SetLastErrno(e);
    return false;
  }
  m_handle = fd;
  return true;
}

void LockFile::Release() {
  if (m_handle == -1) return;
  const int fd = static_cast<int>(m_handle);
  (void)!ftruncate(fd, 0);
  close(fd);
  m_handle = -1;
}

long CurrentProcessId() { return static_cast<long>(getpid()); }

}  // namespace platform
