// Requests to a board's driver: device paths, transfers of a line's words in the board type's
// access variant, the register request record of its driver, the board-number switch, duplex
// outputs and board-information requests. No range checks and no retries: the driver decides.
#pragma once

#include <cstdint>

#include "support/platform/device.h"
#include "support/wire/driver_requests.h"
#include "support/wire/line_window.h"

namespace boards {

// The device path of device number deviceNo: "\\.\" + the board type's device base + the number.
void DevicePath(int deviceNo, char* path, unsigned size);

// `count` words at word `offset` of `line`, byte offsets in 64 bits so no value a caller passes
// can overflow; the driver refuses what lies outside the board. True when every request of the
// access succeeded (a per-word access still issues the request of every word); a negative count
// fails. A read that fails leaves the buffer as it was, also when some words of a per-word read
// could be read.
bool ReadWords(platform::DeviceHandle h, int line, int64_t offset, int count, uint16_t* buffer);
bool WriteWords(platform::DeviceHandle h, int line, int64_t offset, int count, const uint16_t* buffer);

// Register-space request (wire::kIoctlCfr or wire::kIoctlGnc) with the board type's request
// record: direction 0 reads `size` bytes at `offset` into buffer, 1 writes them. False without
// a request when the driver takes no record.
bool RegisterRequest(platform::DeviceHandle h, uint32_t code, int direction, void* buffer, int offset, int size);

// Board-number switch 0..3 of a second-generation board by the board type's switch rule (board
// control word bits 8 and 11 active low, or GNC word 6 bits 8 and 9); 0 when the request fails.
uint16_t ReadSwitch(platform::DeviceHandle h);
// Duplex output of the line by the board type's variant; a board control word or GNC word that
// cannot be read is not written.
void SetDuplex(platform::DeviceHandle h, int line, int fullHalf);

// Board-information request with the caller's record (40 or 28 bytes as the type says); a
// driver with the 12-byte answer fills the caller's 28-byte record only when it succeeds.
bool BoardInfo(platform::DeviceHandle h, void* record);
bool ResetHardware(platform::DeviceHandle h);

}  // namespace boards
