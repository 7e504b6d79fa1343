// Local stream sockets (a socket file in a folder) for short request/reply exchanges between
// the processes of one user: the client connects, sends its request and closes its sending
// side; the server reads to that end, answers and closes. Every read is bounded in size and in
// time, so a peer that sends too much or stalls cannot hold the other side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class LocalSocket {
 public:
  LocalSocket() = default;
  ~LocalSocket() { Close(); }
  LocalSocket(const LocalSocket&) = delete;
  LocalSocket& operator=(const LocalSocket&) = delete;

  // Connects to the socket file at path; false with LastErrno (ENOENT: no such file,
  // ECONNREFUSED: nobody listens, ENAMETOOLONG: path too long for a socket address, ELOOP: path
  // is a symbolic link, which is never followed).
  bool Connect(const std::string& path);
  // Sends every byte (no SIGPIPE when the peer is gone); false with LastErrno on failure.
  bool SendAll(const void* data, size_t bytes);
  // Ends the sending side: the peer reads end of stream.
  bool ShutdownSend();
  // Reads until the peer ends its sending side. False with LastErrno when more than maxBytes
  // arrive (EMSGSIZE), nothing arrives for timeoutMs (ETIMEDOUT) or the read fails; *out holds
  // what arrived.
  bool ReceiveAll(std::string* out, size_t maxBytes, int timeoutMs);
  void Close();
  bool IsOpen() const { return m_socket != -1; }

 private:
  friend class LocalListener;
  intptr_t m_socket = -1;  // descriptor or SOCKET
};

class LocalListener {
 public:
  LocalListener() = default;
  ~LocalListener() { Close(); }
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  // Listens on a socket file at path, mode 0600. What an earlier run left there is replaced: a
  // socket, or a regular file, FIFO or symbolic link (never followed) of this user; the caller
  // must make sure no live listener owns path (a lock file does that). A directory or another
  // user's file there fails with EEXIST.
  bool Listen(const std::string& path);
  // Waits up to timeoutMs for a client: true with *client connected; false on time-out
  // (LastErrno ETIMEDOUT) or failure.
  bool Accept(LocalSocket* client, int timeoutMs);
  // Stops listening and removes the socket file.
  void Close();

 private:
  intptr_t m_socket = -1;  // descriptor or SOCKET
  std::string m_path;
};

}  // namespace platform
