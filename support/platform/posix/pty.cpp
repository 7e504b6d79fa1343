/*
 * Opens a pseudo-terminal pair and keeps both ends. The master is set non-blocking, and Read and
 * Write go through it. The terminal side is set to raw mode and held open, so reads of the master
 * do not hit EIO. Read and Write fail with EBADF until Open succeeds, and Close closes whichever
 * descriptors are set and clears the path.
 */
#include "support/platform/pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "support/platform/error.h"

namespace platform {

bool Pty::Open() {
  if (IsOpen()) {
    SetLastErrno(EBUSY);
    return false;
  }
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master == -1) {
    SetLastErrno(errno);
    return false;
  }
  char name[128];
  int terminal = -1;
  termios raw{};
  // The chain stops at the first failing call. terminal stays -1 unless open succeeded, so the
  // cleanup closes only what was opened.
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0 ||
      (terminal = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) == -1 || tcgetattr(terminal, &raw) != 0) {
    const int error = errno;
    if (terminal != -1) close(terminal);
    close(master);
    SetLastErrno(error);
    return false;
  }
  cfmakeraw(&raw);
  const int flags = fcntl(master, F_GETFL);
  // The current flags are read first, so setting O_NONBLOCK keeps the master's other status flags.
  if (tcsetattr(terminal, TCSANOW, &raw) != 0 || flags == -1 || fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) {
    const int error = errno;
    close(terminal);
    close(master);
    SetLastErrno(error);
    return false;
  }
  m_master = master;
  m_terminal = terminal;
  m_path = name;
  return true;
}

void Pty::Close() {
  if (m_terminal != -1) close(m_terminal);
  if (m_master != -1) close(m_master);
  m_master = m_terminal = -1;
  m_path.clear();
}

int64_t Pty::Read(void* buffer, size_t count) {
  if (!IsOpen()) {
    SetLastErrno(EBADF);
    return -1;
  }
  for (;;) {
    const ssize_t n = read(m_master, buffer, count);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    // EIO: no terminal side open (cannot last while m_terminal is held, but is not a failure).
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EIO) return 0;
    SetLastErrno(errno);
    return -1;
  }
}

int64_t Pty::Write(const void* buffer, size_t count) {
  if (!IsOpen()) {
    SetLastErrno(EBADF);
    return -1;
  }
  for (;;) {
    const ssize_t n = write(m_master, buffer, count);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    // When the master cannot take more now, 0 bytes written is returned and nothing is recorded as
    // an error.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    SetLastErrno(errno);
    return -1;
  }
}

}  // namespace platform
