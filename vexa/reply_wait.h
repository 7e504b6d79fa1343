// The units' way of waiting for a unit's answer: look at once, then once a millisecond, until
// the answer is there or the time-out has passed. The callers log the outcome in their own
// lines.
#pragma once

#include <cstdint>

#include "support/platform/clock.h"

namespace vexa {

// True as soon as answered() is; false once more than timeoutMs milliseconds have passed since
// the first look (timeGetTime, so wrapping the 32-bit clock is harmless) without it.
template <class Answered>
bool WaitForAnswer(uint64_t timeoutMs, Answered answered) {
  const uint32_t start = platform::TimeGetTime();
  for (;;) {
    if (answered()) return true;
    platform::SleepMs(1);
    if (platform::TimeGetTime() - start > timeoutMs) return false;
  }
}

}  // namespace vexa
