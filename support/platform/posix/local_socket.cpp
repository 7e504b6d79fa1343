#include "support/platform/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/platform/error.h"

namespace platform {

namespace {

int Fd(intptr_t socket) { return static_cast<int>(socket); }

bool Fail(int error) {
  SetLastErrno(error);
  return false;
}

bool MakeAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address->sun_path || path.find('\0') != std::string::npos)
    return Fail(path.empty() ? EINVAL : ENAMETOOLONG);
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

// Waits until fd is readable; false with ETIMEDOUT or the poll error.
bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int rc = poll(&p, 1, timeoutMs);
    if (rc > 0) return true;
    if (rc == 0) return Fail(ETIMEDOUT);
    if (errno != EINTR) return Fail(errno);
  }
}

// Removes what an earlier run may have left at path: a socket, or a regular file, FIFO or
// symbolic link of this user (the link itself, never its target). A directory or a file of
// another user stays and fails the call (EEXIST).
bool RemoveStale(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? true : Fail(errno);
  const bool ownPlainFile =
      st.st_uid == geteuid() && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISLNK(st.st_mode));
  const bool stale = S_ISSOCK(st.st_mode) || ownPlainFile;
  if (!stale) return Fail(EEXIST);
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return Fail(errno);
  return true;
}

}  // namespace

bool LocalSocket::Connect(const std::string& path) {
  Close();
  sockaddr_un address;
  if (!MakeAddress(path, &address)) return false;
  // connect would follow a symbolic link to whatever socket it names.
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return Fail(ELOOP);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(errno);
  int rc;
  do rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  while (rc == -1 && errno == EINTR);
  if (rc != 0) {
    const int e = errno;
    close(fd);
    return Fail(e);
  }
  m_socket = fd;
  return true;
}

bool LocalSocket::SendAll(const void* data, size_t bytes) {
  if (m_socket == -1) return Fail(EBADF);
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t n = send(Fd(m_socket), p, bytes, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    p += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

bool LocalSocket::ShutdownSend() {
  if (m_socket == -1) return Fail(EBADF);
  if (shutdown(Fd(m_socket), SHUT_WR) != 0) return Fail(errno);
  return true;
}

bool LocalSocket::ReceiveAll(std::string* out, size_t maxBytes, int timeoutMs) {
  out->clear();
  if (m_socket == -1) return Fail(EBADF);
  char buffer[4096];
  for (;;) {
    if (!WaitReadable(Fd(m_socket), timeoutMs)) return false;
    const ssize_t n = recv(Fd(m_socket), buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (n == 0) return true;
    if (out->size() + static_cast<size_t>(n) > maxBytes) {
      out->append(buffer, maxBytes - out->size());
      return Fail(EMSGSIZE);
    }
    out->append(buffer, static_cast<size_t>(n));
  }
}

void LocalSocket::Close() {
  if (m_socket == -1) return;
  close(Fd(m_socket));
  m_socket = -1;
}

bool LocalListener::Listen(const std::string& path) {
  Close();
  sockaddr_un address;
  if (!MakeAddress(path, &address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(errno);
  if (!RemoveStale(path)) {
    const int e = LastErrno();
    close(fd);
    return Fail(e);
  }
  // Only the owner may connect (the folder should already keep others out). The mode is set
  // after bind rather than through the umask, which is shared by every thread of the process.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int e = errno;
    close(fd);
    return Fail(e);
  }
  if (chmod(path.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
    const int e = errno;
    close(fd);
    unlink(path.c_str());
    return Fail(e);
  }
  m_socket = fd;
  m_path = path;
  return true;
}

bool LocalListener::Accept(LocalSocket* client, int timeoutMs) {
  client->Close();
  if (m_socket == -1) return Fail(EBADF);
  if (!WaitReadable(Fd(m_socket), timeoutMs)) return false;
  const int fd = accept4(Fd(m_socket), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return Fail(errno);
  client->m_socket = fd;
  return true;
}

void LocalListener::Close() {
  if (m_socket == -1) return;
  close(Fd(m_socket));
  m_socket = -1;
  unlink(m_path.c_str());
  m_path.clear();
}

}  // namespace platform
