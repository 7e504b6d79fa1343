#include "support/platform/process.h"

#include <windows.h>

#include "support/platform/detail/process.h"

namespace platform {

namespace {

// Start times are milliseconds since 2020-01-01 (UTC) of the creation time: small like Linux's
// ticks after boot (packed words such as the log's slot owners keep 42 bits of them), and
// exactly the same on every reading, unlike a time after boot derived from the tick count.
constexpr uint64_t kEpochMs = 13222310400000u;  // 2020-01-01 in milliseconds since 1601

uint64_t StartTimeOf(const FILETIME& created) {
  const uint64_t ms = ((static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime) / 10000u;
  return ms > kEpochMs ? ms - kEpochMs : 0;
}

}  // namespace

// A process that has ended but whose object someone still holds open is gone, like a zombie
// on Linux.
detail::ProcessState detail::ReadProcess(int32_t pid, uint64_t* startTime) {
  if (pid <= 0) return ProcessState::kGone;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr)
    return GetLastError() == ERROR_INVALID_PARAMETER ? ProcessState::kGone : ProcessState::kUnknown;
  ProcessState state = ProcessState::kUnknown;
  DWORD exitCode = 0;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE) {
    state = ProcessState::kGone;
  } else if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
    state = ProcessState::kGone;  // ended with the exit code STILL_ACTIVE
  } else if (GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    *startTime = StartTimeOf(created);
    state = ProcessState::kRunning;
  }
  CloseHandle(process);
  return state;
}

bool SelfIdentity(ProcessIdentity* self) {
  static const uint64_t start = [] {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return uint64_t{0};
    return StartTimeOf(created);
  }();
  if (start == 0) return false;
  self->pid = static_cast<int32_t>(GetCurrentProcessId());
  self->startTime = start;
  return true;
}

bool ProcessEnding() {
  // ntdll's own answer: set once the process exit has ended the other threads and calls the
  // unload handlers.
  using Query = BOOLEAN(WINAPI*)();
  static const auto query =
      reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
  return query != nullptr && query() != 0;
}

}  // namespace platform
