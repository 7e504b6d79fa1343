// Requests to a board's driver: device paths, positioned transfers of a line's words, the
// board-number switch and duplex outputs in the board control word, register-space and
// board-information requests. No range checks and no retries: the driver decides.
#pragma once

#include <cstdint>

#include "support/platform/device.h"
#include "support/wire/driver_requests.h"
#include "support/wire/line_window.h"

namespace boards {

// The device path of device number deviceNo: "\\.\" + the board type's device base + the number.
void DevicePath(int deviceNo, char* path, unsigned size);

// Byte offset and length of `count` words at word `offset` of `line`, in 64 bits so no value a
// caller passes can overflow; the driver refuses what lies outside the board.
bool ReadWords(platform::DeviceHandle h, int line, int64_t offset, int count, uint16_t* buffer);
bool WriteWords(platform::DeviceHandle h, int line, int64_t offset, int count, const uint16_t* buffer);

// Register-space request (wire::kIoctlCfr or wire::kIoctlGnc) with the 40-byte request record:
// direction 0 reads `size` bytes at `offset` into buffer, 1 writes them.
bool RegisterRequest(platform::DeviceHandle h, uint32_t code, int direction, void* buffer, int offset, int size);

// Board-number switch 0..3 (bits 8 and 11 of the board control word, active low); 0 when
// the request fails.
uint16_t ReadSwitch(platform::DeviceHandle h);
// Duplex output of the line (bit 2 for line 0, bit 5 for line 1; bits 1 and 4 always set);
// skipped when the board control word cannot be read.
void SetDuplex(platform::DeviceHandle h, int line, int fullHalf);

bool BoardInfo(platform::DeviceHandle h, void* record);
bool ResetHardware(platform::DeviceHandle h);

}  // namespace boards
