// Identity and liveness of processes: a pid together with the process's start time tells a
// process from a later one that was given the same pid.
#pragma once

#include <cstdint>

namespace platform {

struct ProcessIdentity {
  int32_t pid = 0;
  // Clock ticks after boot at which it started (Windows: milliseconds since 2020 of its creation).
  uint64_t startTime = 0;
};

// Start time of the running process `pid`. False when there is no such process, when it has
// ended and waits to be reaped (a zombie), or when the system does not tell.
bool ProcessStartTime(int32_t pid, uint64_t* startTime);

// This process's identity. Read once per process and kept; a forked child reads its own.
// False when the system does not tell the start time.
bool SelfIdentity(ProcessIdentity* self);

// False only when the process is known to be gone: no process has that pid, it is a zombie, or
// the pid now belongs to a process with another start time. True when that cannot be told (so
// that nothing of a live process is ever taken for a dead one's).
bool IsProcessAlive(int32_t pid, uint64_t startTime);

// True while this process is ending and the system has already ended its other threads, so
// nothing they were doing will finish (Windows' process exit, seen by unload handlers). Always
// false on Linux, where the other threads run on while the process exits.
bool ProcessEnding();

}  // namespace platform
