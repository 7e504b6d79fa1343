/*
 * Builds process queries on ReadProcess. IsProcessAlive leans toward alive: a state that cannot be
 * read counts as alive, and only a missing pid, a zombie or a different start time counts as gone.
 */
#include "support/platform/process.h"

#include "support/platform/detail/process.h"

namespace platform {

using detail::ProcessState;

bool ProcessStartTime(int32_t pid, uint64_t* startTime) {
  uint64_t start = 0;
  if (detail::ReadProcess(pid, &start) != ProcessState::kRunning) return false;
  *startTime = start;
  return true;
}

bool IsProcessAlive(int32_t pid, uint64_t startTime) {
  uint64_t start = 0;
  switch (detail::ReadProcess(pid, &start)) {
    case ProcessState::kGone:
      return false;
    case ProcessState::kUnknown:
      return true;
    case ProcessState::kRunning:
      break;
  }
  return start == startTime;
}

}  // namespace platform
