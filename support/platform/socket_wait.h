// Waiting on network sockets (a server's listening socket, a client), ending a connection from
// another thread, and the port a bound socket got. Implemented for POSIX systems only: its one user, the Modbus
// gateway, is built on Linux.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Waits up to timeoutMs (negative: for ever) until one of the sockets can be read, has hung up
// or failed; ready[i] tells which. The number ready, 0 on time-out, -1 on failure (LastErrno).
int WaitReadable(const intptr_t* sockets, size_t count, int timeoutMs, bool* ready);

// Ends both directions of a connected socket without closing it: a thread blocked reading it
// returns (end of stream), and the descriptor stays its owner's to close.
void ShutdownSocket(intptr_t socket);

// The local port a bound socket has (the one the system chose for port 0), -1 when unknown.
int SocketLocalPort(intptr_t socket);

}  // namespace platform
