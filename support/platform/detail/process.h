// The system call process.cpp builds on (internal).
#pragma once

#include <cstdint>

namespace platform::detail {

enum class ProcessState { kRunning, kGone, kUnknown };

// Whether `pid` runs, and then its start time. A process that has ended but is still held by
// the system (a zombie, an ended process whose object is still open) is gone; kUnknown when the
// system does not tell.
ProcessState ReadProcess(int32_t pid, uint64_t* startTime);

}  // namespace platform::detail
