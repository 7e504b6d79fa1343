// The named lock of each channel of a unit ("<unit>Smph00", "<unit>Smph01", ...): one command
// at a time per channel, across every process that opened the unit.
#pragma once

#include <cstdint>
#include <memory>

#include "support/smphctrl.h"

namespace vexa {

class ChannelLocks {
 public:
  // Creates (or opens) the locks of `count` channels of `unit`, logging each with `stepType`;
  // on a failure logs it with `failType` and returns false (the locks made so far stay until
  // Destroy).
  bool Create(const char* unit, int count, uint32_t stepType, uint32_t failType);
  // Closes the locks, logging each channel with `type`; does nothing when none were made.
  void Destroy(const char* unit, uint32_t type);

  SmphCtrl& operator[](int ch) { return m_locks[ch]; }

 private:
  std::unique_ptr<SmphCtrl[]> m_locks;
  int m_count = 0;
};

}  // namespace vexa
