// Stop requests on Windows are console control events, delivered on a thread of their own: the
// handler records one as SIGINT (Ctrl+C, Ctrl+Break) or SIGTERM (the console closes, the user
// logs off, the system shuts down) and wakes the waiting program. Threads are never
// interrupted, so "blocking" is installing the handler. A write that waits for its reader is
// cut short with CancelSynchronousIo from the handler.
#include "support/platform/stop_signals.h"

#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "support/platform/error.h"
#include "support/platform/win32/system_error.h"

namespace platform {

namespace {

std::atomic<int> g_pending{0};
HANDLE g_wake = nullptr;               // auto-reset event, set when a request arrives
std::atomic<HANDLE> g_writer{nullptr};  // the thread inside WriteUnlessStopped, if any

BOOL WINAPI OnControl(DWORD event) {
  const int sig = (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ? SIGINT : SIGTERM;
  g_pending.store(sig);
  SetEvent(g_wake);
  // The writer may be between its check and its WriteFile: keep cancelling for a while.
  for (int round = 0; round < 100; ++round) {
    HANDLE writer = g_writer.load();
    if (writer == nullptr || g_pending.load() == 0) break;
    CancelSynchronousIo(writer);
    Sleep(10);
  }
  return TRUE;
}

int TakePending() { return g_pending.exchange(0); }

}  // namespace

bool BlockStopSignals() {
  if (g_wake == nullptr) {
    HANDLE wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (wake == nullptr) return win32::FailFromSystem();
    g_wake = wake;
  }
  return SetConsoleCtrlHandler(OnControl, TRUE) != 0 || win32::FailFromSystem();
}

int WaitStopSignal(int timeoutMs) {
  if (const int sig = TakePending()) return sig;
  if (g_wake == nullptr) return 0;
  const DWORD rc = WaitForSingleObject(g_wake, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  if (rc == WAIT_FAILED) win32::FailFromSystem();
  return TakePending();
}

int WriteUnlessStopped(int fd, const void* data, size_t size) {
  HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (out == INVALID_HANDLE_VALUE) {
    SetLastErrno(EBADF);
    return -1;
  }
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    win32::FailFromSystem();
    return -1;
  }
  g_writer.store(self);
  const char* p = static_cast<const char*>(data);
  constexpr size_t kChunk = 4096;
  int result = 0;
  while (size > 0) {
    if ((result = WaitStopSignal(0)) != 0) break;
    DWORD written = 0;
    if (!WriteFile(out, p, static_cast<DWORD>(size < kChunk ? size : kChunk), &written, nullptr)) {
      const DWORD e = GetLastError();
      if (e == ERROR_OPERATION_ABORTED) continue;  // a stop request: taken at the top
      SetLastErrno(e == ERROR_NO_DATA ? EPIPE : win32::ErrnoOf(e));
      result = -1;
      break;
    }
    p += written;
    size -= written;
  }
  g_writer.store(nullptr);
  CloseHandle(self);
  return result;
}

// A write to a pipe without reader fails with ERROR_NO_DATA / ERROR_BROKEN_PIPE on Windows; no
// signal ends the process, so there is nothing to ignore.
void IgnoreBrokenPipe() {}

void UnblockStopSignals() { SetConsoleCtrlHandler(OnControl, FALSE); }

}  // namespace platform
