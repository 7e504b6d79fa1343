// What each set bit of a unit's condition word or of a line's SSR means, and what to check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexactl {

struct BitMeaning {
  int bit = 0;
  std::string meaning;
  std::string check;  // what a person looks at first
};

// The bits of a unit's condition (the OR of the status words of its IDs). Bit 15 is the
// master's: no answer from the unit. The others come from the unit itself; the system gives
// them no meaning of its own, and the text says so.
std::vector<BitMeaning> ConditionBits(int kind, uint32_t condition);

// The bits of a line's SSR: bit 15 link down; the others are the link controller's own.
std::vector<BitMeaning> SsrBits(uint16_t ssr);

// The bits as indented lines ("      bit 15 (8000h): ...; check: ...\n").
std::string BitsText(const std::vector<BitMeaning>& bits);

}  // namespace vexactl
