// Local sockets on Windows are named pipes: Wine (8.0) has no AF_UNIX sockets, and a pipe is
// Windows' own local stream. The socket path names the pipe "\\.\pipe\vexa-<hash of the
// path>"; nothing is made at the path itself. Pipes are in message mode, so the end of a
// sender's stream is a message of no bytes (ShutdownSend), or its handle closing.
//
// The listener's first instance is made with FILE_FLAG_FIRST_PIPE_INSTANCE: a pipe of that
// name held by anyone else (another user taking the name first) fails the Listen with EEXIST.
// Remote clients are rejected; the pipe's default security lets only its owner, the system
// and administrators write to it.
#include "support/platform/local_socket.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "support/platform/error.h"
#include "support/platform/win32/system_error.h"

namespace platform {

namespace {

constexpr DWORD kPipeBuffer = 4096;
constexpr DWORD kBusyWaitMs = 2000;  // how long a client waits for a free pipe instance

bool Fail(int error) {
  SetLastErrno(error);
  return false;
}

HANDLE AsHandle(intptr_t socket) { return reinterpret_cast<HANDLE>(socket); }

bool PipeName(const std::string& path, std::string* name) {
  if (path.empty() || path.find('\0') != std::string::npos) return Fail(EINVAL);
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : path) hash = (hash ^ c) * 0x100000001b3ull;
  char text[48];
  std::snprintf(text, sizeof text, "\\\\.\\pipe\\vexa-%016llx", static_cast<unsigned long long>(hash));
  *name = text;
  return true;
}

HANDLE NewInstance(const std::string& name, bool first) {
  const DWORD open = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  const DWORD mode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
  return CreateNamedPipeA(name.c_str(), open, mode, PIPE_UNLIMITED_INSTANCES, kPipeBuffer, kPipeBuffer, 0, nullptr);
}

// Runs one overlapped read or write on pipe and waits up to timeoutMs (negative: no limit).
// *moved gets the bytes moved; *ended is set when the peer ended its stream (a message of no
// bytes, or its end closed). False with ETIMEDOUT (the operation cancelled) or the error.
bool Transfer(HANDLE pipe, bool read, void* buffer, DWORD count, int timeoutMs, DWORD* moved, bool* ended) {
  *moved = 0;
  if (ended) *ended = false;
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (done == nullptr) return win32::FailFromSystem();
  OVERLAPPED ov{};
  ov.hEvent = done;
  BOOL ok = read ? ReadFile(pipe, buffer, count, nullptr, &ov) : WriteFile(pipe, buffer, count, nullptr, &ov);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  bool timedOut = false;
  if (!ok && error == ERROR_IO_PENDING) {
    if (WaitForSingleObject(done, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) == WAIT_TIMEOUT) {
      CancelIoEx(pipe, &ov);
      timedOut = true;
    }
  }
  if (ok || error == ERROR_IO_PENDING) {
    ok = GetOverlappedResult(pipe, &ov, moved, TRUE);
    error = ok ? ERROR_SUCCESS : GetLastError();
  }
  CloseHandle(done);
  if (ok || error == ERROR_MORE_DATA) {
    if (read && ended && *moved == 0 && ok) *ended = true;
    return true;
  }
  if (read && ended && (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED)) {
    *ended = true;
    return true;
  }
  if (timedOut && error == ERROR_OPERATION_ABORTED) return Fail(ETIMEDOUT);
  if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) return Fail(EPIPE);
  return Fail(win32::ErrnoOf(error));
}

}  // namespace

bool LocalSocket::Connect(const std::string& path) {
  Close();
  std::string name;
  if (!PipeName(path, &name)) return false;
  for (;;) {
    HANDLE pipe = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) {
      DWORD mode = PIPE_READMODE_MESSAGE;
      if (!SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr)) {
        win32::FailFromSystem();
        CloseHandle(pipe);
        return false;
      }
      m_socket = reinterpret_cast<intptr_t>(pipe);
      return true;
    }
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return Fail(ENOENT);
    // Every instance is taken: wait for the listener to offer the next one.
    if (e != ERROR_PIPE_BUSY) return Fail(win32::ErrnoOf(e));
    if (!WaitNamedPipeA(name.c_str(), kBusyWaitMs)) return Fail(ECONNREFUSED);
  }
}

bool LocalSocket::SendAll(const void* data, size_t bytes) {
  if (m_socket == -1) return Fail(EBADF);
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    DWORD moved = 0;
    const DWORD count = bytes < kPipeBuffer ? static_cast<DWORD>(bytes) : kPipeBuffer;
    if (!Transfer(AsHandle(m_socket), false, const_cast<char*>(p), count, -1, &moved, nullptr)) return false;
    p += moved;
    bytes -= moved;
  }
  return true;
}

bool LocalSocket::ShutdownSend() {
  if (m_socket == -1) return Fail(EBADF);
  DWORD moved = 0;
  char none = 0;
  return Transfer(AsHandle(m_socket), false, &none, 0, -1, &moved, nullptr);
}

bool LocalSocket::ReceiveAll(std::string* out, size_t maxBytes, int timeoutMs) {
  out->clear();
  if (m_socket == -1) return Fail(EBADF);
  char buffer[kPipeBuffer];
  for (;;) {
    DWORD n = 0;
    bool ended = false;
    if (!Transfer(AsHandle(m_socket), true, buffer, sizeof buffer, timeoutMs, &n, &ended)) return false;
    if (ended) return true;
    if (out->size() + n > maxBytes) {
      out->append(buffer, maxBytes - out->size());
      return Fail(EMSGSIZE);
    }
    out->append(buffer, n);
  }
}

void LocalSocket::Close() {
  if (m_socket == -1) return;
  CloseHandle(AsHandle(m_socket));
  m_socket = -1;
}

bool LocalListener::Listen(const std::string& path) {
  Close();
  std::string name;
  if (!PipeName(path, &name)) return false;
  HANDLE pipe = NewInstance(name, true);
  if (pipe == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return Fail(e == ERROR_ACCESS_DENIED || e == ERROR_PIPE_BUSY ? EEXIST : win32::ErrnoOf(e));
  }
  m_socket = reinterpret_cast<intptr_t>(pipe);
  m_path = name;
  return true;
}

bool LocalListener::Accept(LocalSocket* client, int timeoutMs) {
  client->Close();
  if (m_socket == -1) return Fail(EBADF);
  HANDLE pipe = AsHandle(m_socket);
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (done == nullptr) return win32::FailFromSystem();
  OVERLAPPED ov{};
  ov.hEvent = done;
  bool connected = ConnectNamedPipe(pipe, &ov) != 0;
  DWORD error = connected ? ERROR_SUCCESS : GetLastError();
  if (error == ERROR_PIPE_CONNECTED) {
    connected = true;
  } else if (error == ERROR_IO_PENDING) {
    // A client that comes after a time-out finds the instance still listening: the next
    // Accept takes it.
    if (WaitForSingleObject(done, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) == WAIT_TIMEOUT)
      CancelIoEx(pipe, &ov);
    DWORD unused = 0;
    connected = GetOverlappedResult(pipe, &ov, &unused, TRUE) != 0;
    error = connected ? ERROR_SUCCESS : GetLastError();
  }
  CloseHandle(done);
  if (!connected) return Fail(error == ERROR_OPERATION_ABORTED ? ETIMEDOUT : win32::ErrnoOf(error));
  // The connected instance goes to the client; a new one listens for the next.
  HANDLE next = NewInstance(m_path, false);
  if (next == INVALID_HANDLE_VALUE) {
    win32::FailFromSystem();
    DisconnectNamedPipe(pipe);
    return false;
  }
  client->m_socket = m_socket;
  m_socket = reinterpret_cast<intptr_t>(next);
  return true;
}

void LocalListener::Close() {
  if (m_socket == -1) return;
  CloseHandle(AsHandle(m_socket));
  m_socket = -1;
  m_path.clear();
}

}  // namespace platform
