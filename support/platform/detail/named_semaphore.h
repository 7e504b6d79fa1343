// What both halves of the named semaphore share (internal): how a taker is recorded and how a
// dead one is told from a live one.
#pragma once

#include <cstdint>

namespace platform::detail {

// This process as a taker: its pid in the low 32 bits, the low 32 bits of its start time
// (SelfIdentity; 0 when the system does not tell) in the high ones. Read anew at each call: the
// halves keep it.
uint64_t ReadTakerIdentity();

// True when the taker `identity` no longer exists: its pid is gone, a zombie, or now belongs to
// a process with another start time. False when the system cannot tell.
bool TakerGone(uint64_t identity);

}  // namespace platform::detail
