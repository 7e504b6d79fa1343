// The analog unit's words: one channel per ID, its 12-bit value in bits 0..11 of the output and
// input words. A command is written as code (bits 13..15) | parameter (bits 0..11) in the
// channel's output word, and the unit replies in the input word with the same code over its
// reply bits. libVexa's analog unit and the simulator's model both speak in these bits.
#pragma once

#include <cstdint>

namespace wire::ada {

inline constexpr uint16_t kValueBits = 0x0FFF;  // the 12-bit value, in data mode
inline constexpr uint16_t kCodeBits = 0xE000;   // a command's code (0: data mode)
inline constexpr uint16_t kParaBits = 0x0FFF;   // a command's parameter

// Command codes and their replies.
inline constexpr uint16_t kCmdInputSettings = 0x4000;  // input range << 8 | filter | max/min | samples
inline constexpr uint16_t kCmdOutputRange = 0x6000;    // output range << 8
inline constexpr uint16_t kCmdSetFilter = 0x8000;      // parameter bits 0..7 stored and replied
inline constexpr uint16_t kCmdVersion = 0xE000;        // the unit's version

// Fields of the input-settings reply and of the set-filter parameter.
inline constexpr uint16_t kFilterBits = 0x00E0;
inline constexpr uint16_t kMaxMinBits = 0x0010;
inline constexpr uint16_t kSampleBits = 0x000F;
inline constexpr uint16_t kRangeBits = 0x0F00;
inline constexpr int kRangeShift = 8;

}  // namespace wire::ada
