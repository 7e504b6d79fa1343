// Millisecond clock, sleeping and local date/time.
#pragma once

#include <cstdint>

namespace platform {

// Monotonic milliseconds as a wrapping 32-bit count: compare two readings by unsigned difference.
uint32_t TimeGetTime();

// Sleeps at least `ms` milliseconds; signals do not shorten it.
void SleepMs(uint32_t ms);

// Monotonic nanoseconds from an arbitrary origin; 64 bits do not wrap in practice.
uint64_t MonotonicNs();

// Sleeps until MonotonicNs() reaches deadlineNs (absolute, so a periodic caller does not drift);
// returns at once for a deadline in the past; signals do not shorten it.
void SleepUntilNs(uint64_t deadlineNs);

// The system timer's period: 0 on success. Linux's resolution is already 1 ms (both just
// return 0); Windows sets the period with timeBeginPeriod / timeEndPeriod.
uint32_t TimeBeginPeriod(uint32_t periodMs);
uint32_t TimeEndPeriod(uint32_t periodMs);

struct LocalTime {
  int year;    // e.g. 2026
  int month;   // 1..12
  int day;     // 1..31
  int hour;    // 0..23
  int minute;  // 0..59
  int second;  // 0..60
};

LocalTime Now();

// Seconds of the wall clock since the epoch, and the local time of such a value: a caller can
// cache what it formats from LocalTimeOf(s) for as long as WallSeconds() stays s.
int64_t WallSeconds();
LocalTime LocalTimeOf(int64_t seconds);

}  // namespace platform
