/*
 * Turns a unit's condition word or a line's SSR into one BitMeaning per set bit, ordered from the
 * highest bit down, each giving what the bit means and what to check first. BitsText then renders
 * the list as indented lines. Only bit 15 of a condition and the link-down bit of an SSR get
 * specific text; every other set bit gets generic wording.
 */
#include "tools/vexactl/bits.h"

#include <cstdio>

#include "support/wire/device_layout.h"
#include "support/wire/unit_kinds.h"

namespace vexactl {
namespace {

// Only the axis kind gets its own wording; every other kind gets the generic one.
std::string UnitBitText(int kind) {
  if (kind == wire::kUnitAxsa) return "set by the axis unit (ComErr, the condition of its command ID)";
  return "set by the unit itself";
}

}  // namespace

std::vector<BitMeaning> ConditionBits(int kind, uint32_t condition) {
  std::vector<BitMeaning> bits;
  // Walking from bit 31 down puts high bits first: condition 8004h yields bit 15, then bit 2.
  for (int bit = 31; bit >= 0; --bit) {
    if ((condition & (uint32_t{1} << bit)) == 0) continue;
    // Bit 15 is singled out; bits 16 to 31 cannot come from a 16-bit status word, so they point at
    // how the word was read.
    if (bit == 15)
      bits.push_back(BitMeaning{bit, "no answer from the unit (set by the master)",
                                "the unit's power and its ID switch, the line's cable and terminators, and that "
                                "the unit's IDs lie at or below the line's highest ID; on a desk, the simulated "
                                "unit's Silent setting"});
    else if (bit > 15)
      bits.push_back(BitMeaning{bit, "outside a 16-bit status word", "the board library (a word read wrongly)"});
    else
      bits.push_back(BitMeaning{bit, UnitBitText(kind) + "; the system gives it no meaning of its own",
                                "the unit's manual for this bit, the unit's own display; on a desk, the simulated "
                                "unit's Status setting"});
  }
  return bits;
}

std::vector<BitMeaning> SsrBits(uint16_t ssr) {
  std::vector<BitMeaning> bits;
  for (int bit = 15; bit >= 0; --bit) {
    if ((ssr & (1u << bit)) == 0) continue;
    // kSsrLinkDown is a mask, so the bit's mask is compared with it rather than the bit number.
    if ((uint32_t{1} << bit) == wire::kSsrLinkDown)
      bits.push_back(BitMeaning{bit, "link down: the line does not cycle",
                                "the master board and its driver, the line's cable and terminators; on a desk, "
                                "that vexa-sim runs (vexa-sim status, vexa-sim device show)"});
    else
      bits.push_back(BitMeaning{bit, "the link controller's own, passed through as read", "the master board's manual"});
  }
  return bits;
}

std::string BitsText(const std::vector<BitMeaning>& bits) {
  std::string t;
  for (const BitMeaning& b : bits) {
    char head[48];
    // The parenthesised field is the bit's mask (bit 15 gives 8000h); a bit of 32 or more prints 0
    // instead of shifting past the word.
    std::snprintf(head, sizeof head, "      bit %d (%04Xh): ", b.bit, b.bit < 32 ? 1u << b.bit : 0u);
    t += head + b.meaning + "; check " + b.check + "\n";
  }
  return t;
}

}  // namespace vexactl
