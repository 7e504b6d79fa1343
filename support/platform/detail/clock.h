// The system call clock.cpp builds on (internal).
#pragma once

#include <ctime>

namespace platform::detail {

// The local calendar time of `seconds` since the epoch (the C runtime's thread-safe form).
void LocalCalendar(time_t seconds, tm* parts);

}  // namespace platform::detail
