// What a board library says to its board's driver: the device path, the control codes and the
// sizes of their records, and the board control word in the GNC register space.
#pragma once

#include <cstdint>

namespace wire {

// A device path is this prefix, the board type's device base and the device number
// ("\\.\VX20Drv0").
inline constexpr char kDevicePathPrefix[] = "\\\\.\\";

// Control codes of the driver.
inline constexpr uint32_t kIoctlBoardInfo = 0x90512000;
inline constexpr uint32_t kIoctlResetHardware = 0x90512008;
inline constexpr uint32_t kIoctlCfr = 0x9051200C;
inline constexpr uint32_t kIoctlGnc = 0x90512010;

// Sizes of the register request record the driver accepts: the 64-bit layout (direction at 0,
// buffer address at 8, offset at 16, size at 20), the 32-bit layout and the third layout of
// some drivers.
inline constexpr uint32_t kRegRecord64 = 40;
inline constexpr uint32_t kRegRecord32 = 28;
inline constexpr uint32_t kRegRecord24 = 24;

// Sizes of the board-information record: the full record (64-bit builds), the 32-bit record,
// and the short answer of some drivers (the three 32-bit words at offsets 0, 4 and 24).
inline constexpr uint32_t kInfoRecordBytes = 40;
inline constexpr uint32_t kInfoRecord32Bytes = 28;
inline constexpr uint32_t kInfoShortBytes = 12;

// GNC offset of the board control word: board-number switch (bits 8 and 11, active low) and
// the duplex outputs of the lines.
inline constexpr uint32_t kBoardControlWord = 0x54;
inline constexpr uint16_t kSwitchBit0 = 0x100;
inline constexpr uint16_t kSwitchBit1 = 0x800;

// Board number 0..3 that the switch bits of a board control word show.
constexpr int SwitchOfControlWord(uint16_t word) {
  return ((word & kSwitchBit0) ? 0 : 1) | ((word & kSwitchBit1) ? 0 : 2);
}

}  // namespace wire
