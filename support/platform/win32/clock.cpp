#include "support/platform/clock.h"

#include <windows.h>
#include <mmsystem.h>

#include <ctime>

#include "support/platform/detail/clock.h"

namespace platform {

namespace {

uint64_t CounterFrequency() {
  static const uint64_t frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return static_cast<uint64_t>(f.QuadPart);
  }();
  return frequency;
}

}  // namespace

uint32_t TimeGetTime() { return ::timeGetTime(); }

// Sleep returns early on nothing but an alertable wait, which this is not.
void SleepMs(uint32_t ms) { ::Sleep(ms); }

uint64_t MonotonicNs() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const uint64_t ticks = static_cast<uint64_t>(now.QuadPart);
  const uint64_t frequency = CounterFrequency();
  return ticks / frequency * 1000000000u + ticks % frequency * 1000000000u / frequency;
}

void SleepUntilNs(uint64_t deadlineNs) {
  // Sleep in whole milliseconds, rounded up, until the deadline has passed.
  for (uint64_t now = MonotonicNs(); now < deadlineNs; now = MonotonicNs())
    ::Sleep(static_cast<DWORD>((deadlineNs - now + 999999u) / 1000000u));
}

uint32_t TimeBeginPeriod(uint32_t periodMs) { return ::timeBeginPeriod(periodMs); }
uint32_t TimeEndPeriod(uint32_t periodMs) { return ::timeEndPeriod(periodMs); }

void detail::LocalCalendar(time_t seconds, tm* parts) { localtime_s(parts, &seconds); }

int64_t WallSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace platform
