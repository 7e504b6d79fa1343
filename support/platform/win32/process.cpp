#include "support/platform/process.h"

#include <windows.h>

namespace platform {

namespace {

enum class State { kRunning, kGone, kUnknown };

// Whether `pid` runs and its creation time (100 ns units since 1601). A process that has ended
// but whose object someone still holds open is gone, like a zombie on Linux.
State ReadProcess(int32_t pid, uint64_t* startTime) {
  if (pid <= 0) return State::kGone;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr)
    return GetLastError() == ERROR_INVALID_PARAMETER ? State::kGone : State::kUnknown;
  State state = State::kUnknown;
  DWORD exitCode = 0;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE) {
    state = State::kGone;
  } else if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
    state = State::kGone;  // ended with the exit code STILL_ACTIVE
  } else if (GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    *startTime = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    state = State::kRunning;
  }
  CloseHandle(process);
  return state;
}

}  // namespace

bool ProcessStartTime(int32_t pid, uint64_t* startTime) {
  uint64_t start = 0;
  if (ReadProcess(pid, &start) != State::kRunning) return false;
  *startTime = start;
  return true;
}

bool SelfIdentity(ProcessIdentity* self) {
  static const uint64_t start = [] {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return uint64_t{0};
    return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  }();
  if (start == 0) return false;
  self->pid = static_cast<int32_t>(GetCurrentProcessId());
  self->startTime = start;
  return true;
}

bool IsProcessAlive(int32_t pid, uint64_t startTime) {
  uint64_t start = 0;
  switch (ReadProcess(pid, &start)) {
    case State::kGone:
      return false;
    case State::kUnknown:
      return true;
    case State::kRunning:
      break;
  }
  return start == startTime;
}

}  // namespace platform
