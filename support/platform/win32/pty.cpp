// Windows has no terminal that a serial program could open as its port (a serial program
// opens "COMn"), so the pseudo-terminal side of the simulator's serial units is not offered.
#include "support/platform/pty.h"

#include <cerrno>

#include "support/platform/error.h"

namespace platform {

bool Pty::Open() {
  SetLastErrno(ENOSYS);
  return false;
}

void Pty::Close() {}

int64_t Pty::Read(void*, size_t) {
  SetLastErrno(EBADF);
  return -1;
}

int64_t Pty::Write(const void*, size_t) {
  SetLastErrno(EBADF);
  return -1;
}

}  // namespace platform
