// The waits derived from a line's TimeOutTimes factor (Vexa.ini "TimeOutTimes_n"): the line
// start waits factor × 20 ms between reset and start, a unit waits factor × 200 ms for a reply.
// The factor is taken in 0..kMaxTimeOutTimes: a negative factor means no wait (as 0 does), a
// larger one is capped, so no wait exceeds 2 s at the line start or 20 s for a reply, and the
// products are computed in 64 bits.
#pragma once

#include <cstdint>

namespace line_timing {

inline constexpr int32_t kMaxTimeOutTimes = 100;
inline constexpr uint64_t kLineStartMsPerTime = 20;
inline constexpr uint64_t kReplyMsPerTime = 200;

// The factor actually used for a value read from the file.
constexpr int32_t EffectiveTimeOutTimes(int32_t value) {
  return value < 0 ? 0 : value > kMaxTimeOutTimes ? kMaxTimeOutTimes : value;
}

constexpr uint64_t LineStartWaitMs(int32_t timeOutTimes) {
  return static_cast<uint64_t>(EffectiveTimeOutTimes(timeOutTimes)) * kLineStartMsPerTime;
}

constexpr uint64_t ReplyTimeoutMs(int32_t timeOutTimes) {
  return static_cast<uint64_t>(EffectiveTimeOutTimes(timeOutTimes)) * kReplyMsPerTime;
}

}  // namespace line_timing
