/*
 * Linux clocks: intervals and sleeps run on CLOCK_MONOTONIC, wall seconds come from
 * CLOCK_REALTIME, and the timer-period calls do nothing and return 0.
 */
#include "support/platform/clock.h"

#include <cerrno>
#include <ctime>

#include "support/platform/detail/clock.h"

namespace platform {

uint32_t TimeGetTime() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Truncating to 32 bits makes the millisecond count wrap about every 49.7 days.
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void SleepMs(uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
  // nanosleep writes the unslept time back into left, so an interrupted sleep resumes for only the
  // remainder.
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

uint64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

void SleepUntilNs(uint64_t deadlineNs) {
  const timespec at{static_cast<time_t>(deadlineNs / 1000000000u), static_cast<long>(deadlineNs % 1000000000u)};
  // Because the deadline is absolute, restarting after EINTR cannot lengthen the sleep.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

uint32_t TimeBeginPeriod(uint32_t) { return 0; }
uint32_t TimeEndPeriod(uint32_t) { return 0; }

void detail::LocalCalendar(time_t seconds, tm* parts) { localtime_r(&seconds, parts); }

int64_t WallSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec);
}

}  // namespace platform
