// The named locks of a unit, one per channel (or JNo): one operation at a time per channel,
// across every process that opened the unit. Each kind of unit names its locks and logs them in
// its own words (LockNaming); the analog and encoder units use the defaults.
#pragma once

#include <cstdint>
#include <memory>

#include "support/smphctrl.h"

namespace vexa {

struct LockNaming {
  const char* nameFormat = "%sSmph%02d";  // the unit's name and the 0-based channel
  const char* what = "";                  // before "OK"/"NG" in the log, e.g. "Receive Semaphore: "
  const char* index = "Ch";               // what the log calls a channel ("JNo" for the axis unit)
  const char* destroyVerb = "DestroySemaphore";
};

class ChannelLocks {
 public:
  // Creates (or opens) the locks of `count` channels of `unit`, logging each with `stepType`
  // ("<unit>: CreateSemaphore: <what>OK: Ch(1)-Name(...)"); on a failure logs the NG line with
  // `failType` and returns false (the locks made so far stay until Destroy).
  bool Create(const char* unit, int count, uint32_t stepType, uint32_t failType, const LockNaming& naming = {});
  // Closes the locks, logging each channel with `type` ("<unit>: DestroySemaphore: <what>Ch(1)");
  // does nothing when none were made.
  void Destroy(const char* unit, uint32_t type);

  SmphCtrl& operator[](int ch) { return m_locks[ch]; }

 private:
  std::unique_ptr<SmphCtrl[]> m_locks;
  int m_count = 0;
  LockNaming m_naming;
};

}  // namespace vexa
