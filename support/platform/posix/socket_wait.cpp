/*
 * Small POSIX helpers for sockets: waiting until any of a set is readable, shutting one down in
 * both directions, and reading the local port it is bound to.
 */
#include "support/platform/socket_wait.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "support/platform/error.h"

namespace platform {

int WaitReadable(const intptr_t* sockets, size_t count, int timeoutMs, bool* ready) {
  std::vector<pollfd> fds(count);
  for (size_t i = 0; i < count; ++i) fds[i] = pollfd{static_cast<int>(sockets[i]), POLLIN, 0};
  int rc;
  do {
    // A signal restarts poll with the full timeout, so the total wait can exceed timeoutMs.
    rc = poll(fds.data(), fds.size(), timeoutMs);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    SetLastErrno(errno);
    return -1;
  }
  // revents also reports errors and hang-ups, so such a socket counts as ready too.
  for (size_t i = 0; i < count; ++i) ready[i] = fds[i].revents != 0;
  return rc;
}

void ShutdownSocket(intptr_t socket) { shutdown(static_cast<int>(socket), SHUT_RDWR); }

// Returns the port in host byte order for IPv4 and IPv6, and -1 on failure or for any other
// address family.
int SocketLocalPort(intptr_t socket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0) return -1;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  return -1;
}

}  // namespace platform
