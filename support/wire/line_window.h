// The words of one line window of a board's link memory: the three areas of the units' words,
// the link IDs and the register block.
#pragma once

#include <cstdint>

namespace wire {

// Areas of a line window: word area + ID holds the ID's word of that area.
inline constexpr uint32_t kAreaStatus = 0;
inline constexpr uint32_t kAreaOutput = 64;  // master -> unit
inline constexpr uint32_t kAreaInput = 128;  // unit -> master

// Link IDs of a line are 1..kMaxLinkId; a unit lists at most that many.
inline constexpr int kMaxLinkId = 63;

// Word offsets of the register block in a line window (second-generation link controller).
enum RegisterWord : int {
  kSCR = 704,
  kSSR = 705,
  kBAWR = 706,
  kINT0R = 707,
  kINT1R = 708,
  kC1CR = 709,
  kC2CR = 710,
  kBCR = 711,
  kCORD = 712,
};

}  // namespace wire
