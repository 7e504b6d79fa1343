/*
 * Turns wall-clock seconds into local calendar fields through the runtime's thread-safe call.
 */
#include "support/platform/clock.h"

#include "support/platform/detail/clock.h"

namespace platform {

LocalTime Now() { return LocalTimeOf(WallSeconds()); }

LocalTime LocalTimeOf(int64_t seconds) {
  tm parts{};
  detail::LocalCalendar(static_cast<time_t>(seconds), &parts);
  // tm counts years from 1900 and months from 0.
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

}  // namespace platform
