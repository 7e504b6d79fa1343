#include "boards/driver.h"

#include <cstdio>
#include <cstring>

#include "boards/board_table.h"

namespace boards {

void DevicePath(int deviceNo, char* path, unsigned size) {
  std::snprintf(path, size, "%s%s%d", wire::kDevicePathPrefix, kBoardTable.deviceBase, deviceNo);
}

namespace {

int64_t ByteOffset(int line, int64_t offset) {
  return 2 * (offset + static_cast<int64_t>(kBoardTable.lineWindowWords) * line);
}

}  // namespace

bool ReadWords(platform::DeviceHandle h, int line, int64_t offset, int count, uint16_t* buffer) {
  return platform::ReadDevice(h, buffer, 2 * static_cast<int64_t>(count), ByteOffset(line, offset));
}

bool WriteWords(platform::DeviceHandle h, int line, int64_t offset, int count, const uint16_t* buffer) {
  return platform::WriteDevice(h, buffer, 2 * static_cast<int64_t>(count), ByteOffset(line, offset));
}

bool RegisterRequest(platform::DeviceHandle h, uint32_t code, int direction, void* buffer, int offset, int size) {
  // 64-bit record: direction at 0, buffer address at 8, offset at 16, size at 20.
  unsigned char record[wire::kRegRecord64] = {};
  record[0] = static_cast<unsigned char>(direction);
  const uint64_t address = reinterpret_cast<uintptr_t>(buffer);
  const int32_t offset32 = offset;
  const int32_t size32 = size;
  std::memcpy(record + 8, &address, 8);
  std::memcpy(record + 16, &offset32, 4);
  std::memcpy(record + 20, &size32, 4);
  uint32_t returned = 0;
  return platform::DeviceIoControl(h, code, record, sizeof record, record, sizeof record, &returned);
}

uint16_t ReadSwitch(platform::DeviceHandle h) {
  uint32_t value = 0;
  if (!RegisterRequest(h, wire::kIoctlGnc, 0, &value, wire::kBoardControlWord, 2)) return 0;
  return static_cast<uint16_t>(wire::SwitchOfControlWord(static_cast<uint16_t>(value)));
}

void SetDuplex(platform::DeviceHandle h, int line, int fullHalf) {
  if (h == platform::kInvalidDevice) return;
  uint32_t value = 0;
  if (!RegisterRequest(h, wire::kIoctlGnc, 0, &value, wire::kBoardControlWord, 2)) return;
  const uint16_t bit = line == 0 ? 0x04 : 0x20;
  uint16_t low = static_cast<uint16_t>(value & 0xFF);
  low = static_cast<uint16_t>(low & ~bit);
  if (fullHalf == 1) low = static_cast<uint16_t>(low | bit);
  low = static_cast<uint16_t>(low | 0x12);
  uint32_t out = (value & 0xFF00u) | low;
  RegisterRequest(h, wire::kIoctlGnc, 1, &out, wire::kBoardControlWord, 2);
}

bool BoardInfo(platform::DeviceHandle h, void* record) {
  uint32_t returned = 0;
  return platform::DeviceIoControl(h, wire::kIoctlBoardInfo, record, wire::kInfoRecordBytes, record,
                                   wire::kInfoRecordBytes, &returned);
}

bool ResetHardware(platform::DeviceHandle h) {
  uint32_t returned = 0;
  return platform::DeviceIoControl(h, wire::kIoctlResetHardware, nullptr, 0, nullptr, 0, &returned);
}

}  // namespace boards
