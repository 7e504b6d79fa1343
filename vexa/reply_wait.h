// The units' way of waiting for a unit's answer: look at once, then once a millisecond, until
// the answer is there or the time-out has passed. The callers log the outcome in their own
// lines.
#pragma once

#include <cstdint>

#include "support/platform/clock.h"

namespace vexa {

// True as soon as answered() is; false once more than timeoutMs milliseconds have passed since
// the first look (timeGetTime, so wrapping the 32-bit clock is harmless) without it. The time
// is taken before each look, so the last look always comes after the time-out was seen: a
// process kept off the processor past the time-out still sees an answer that came meanwhile,
// instead of reporting as missing what the unit did (a frame sent but not counted).
template <class Answered>
bool WaitForAnswer(uint64_t timeoutMs, Answered answered) {
  const uint32_t start = platform::TimeGetTime();
  for (;;) {
    const bool late = platform::TimeGetTime() - start > timeoutMs;
    if (answered()) return true;
    if (late) return false;
    platform::SleepMs(1);
  }
}

}  // namespace vexa
