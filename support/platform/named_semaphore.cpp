#include "support/platform/named_semaphore.h"

#include "support/platform/detail/named_semaphore.h"
#include "support/platform/lock_file.h"
#include "support/platform/process.h"

namespace platform::detail {

uint64_t ReadTakerIdentity() {
  ProcessIdentity identity;
  const uint64_t start = SelfIdentity(&identity) ? (identity.startTime & 0xFFFFFFFFu) : 0;
  return (start << 32) | static_cast<uint32_t>(CurrentProcessId());
}

bool TakerGone(uint64_t identity) {
  const auto pid = static_cast<int32_t>(identity & 0xFFFFFFFFu);
  const uint64_t start = identity >> 32;
  if (pid == 0) return true;  // not an identity any taker writes
  uint64_t now = 0;
  if (ProcessStartTime(pid, &now)) return start != 0 && (now & 0xFFFFFFFFu) != start;
  return !IsProcessAlive(pid, 0);  // not running: gone, unless the system cannot tell
}

}  // namespace platform::detail
