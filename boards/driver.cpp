#include "boards/driver.h"

#include <cstdio>
#include <cstring>

#include "boards/board_table.h"
#include "support/wire/device_layout.h"

namespace boards {

void DevicePath(int deviceNo, char* path, unsigned size) {
  std::snprintf(path, size, "%s%s%d", wire::kDevicePathPrefix, kBoardTable.type->deviceBase, deviceNo);
}

namespace {

int64_t ByteOffset(int line, int64_t offset) {
  return 2 * (offset + static_cast<int64_t>(kBoardTable.type->lineWindowWords) * line);
}

// Length field of one per-word request: 2 bytes, or 1 for a driver that counts words.
int64_t WordRequestLength() { return kBoardTable.access == MemoryAccess::kPerWordLength1 ? 1 : 2; }

}  // namespace

bool ReadWords(platform::DeviceHandle h, int line, int64_t offset, int count, uint16_t* buffer) {
  if (kBoardTable.access == MemoryAccess::kOneCall)
    return platform::ReadDevice(h, buffer, 2 * static_cast<int64_t>(count), ByteOffset(line, offset));
  // Per word: the words are gathered aside and reach the caller's buffer only when every one
  // was read. A count beyond the whole link memory cannot be read and is refused at once.
  if (count < 0 || count > static_cast<int>(wire::kLinkWords)) return false;
  uint16_t words[wire::kLinkWords];
  bool all = true;
  for (int i = 0; i < count; ++i)
    all = platform::ReadDevice(h, words + i, WordRequestLength(), ByteOffset(line, offset + i)) && all;
  if (all) std::memcpy(buffer, words, 2 * static_cast<size_t>(count));
  return all;
}

bool WriteWords(platform::DeviceHandle h, int line, int64_t offset, int count, const uint16_t* buffer) {
  if (kBoardTable.access == MemoryAccess::kOneCall)
    return platform::WriteDevice(h, buffer, 2 * static_cast<int64_t>(count), ByteOffset(line, offset));
  if (count < 0) return false;
  bool all = true;
  for (int i = 0; i < count; ++i)
    all = platform::WriteDevice(h, buffer + i, WordRequestLength(), ByteOffset(line, offset + i)) && all;
  return all;
}

bool RegisterRequest(platform::DeviceHandle h, uint32_t code, int direction, void* buffer, int offset, int size) {
  unsigned char record[wire::kRegRecord64] = {};
  const uint64_t address = reinterpret_cast<uintptr_t>(buffer);
  const int32_t offset32 = offset;
  const int32_t size32 = size;
  switch (kBoardTable.registerRecordBytes) {
    case wire::kRegRecord64:  // direction at 0, buffer at 8, offset at 16, size at 20
      record[0] = static_cast<unsigned char>(direction);
      std::memcpy(record + 8, &address, 8);
      std::memcpy(record + 16, &offset32, 4);
      std::memcpy(record + 20, &size32, 4);
      break;
    case wire::kRegRecord32: {  // direction at 0, buffer at 4, offset at 8, size at 12
      record[0] = static_cast<unsigned char>(direction);
      const uint32_t address32 = static_cast<uint32_t>(address);
      std::memcpy(record + 4, &address32, 4);
      std::memcpy(record + 8, &offset32, 4);
      std::memcpy(record + 12, &size32, 4);
      // The 4-byte field cannot hold an address of a 64-bit process: the whole address also
      // goes into the reserved bytes, where the driver looks for it.
      std::memcpy(record + 16, &address, 8);
      break;
    }
    case wire::kRegRecord24: {  // direction (32 bits) at 0, offset at 4, size at 8, buffer at 16
      const uint32_t direction32 = static_cast<uint32_t>(direction);
      std::memcpy(record, &direction32, 4);
      std::memcpy(record + 4, &offset32, 4);
      std::memcpy(record + 8, &size32, 4);
      std::memcpy(record + 16, &address, 8);
      break;
    }
    default:
      return false;
  }
  uint32_t returned = 0;
  return platform::DeviceIoControl(h, code, record, kBoardTable.registerRecordBytes, record,
                                   kBoardTable.registerRecordBytes, &returned);
}

namespace {

// A 16-bit GNC register read into a zeroed buffer; false when the request fails.
bool ReadGnc(platform::DeviceHandle h, uint32_t offset, uint16_t* value) {
  uint32_t buffer = 0;
  const bool ok = RegisterRequest(h, wire::kIoctlGnc, 0, &buffer, static_cast<int>(offset), 2);
  *value = static_cast<uint16_t>(buffer);
  return ok;
}

void WriteGnc(platform::DeviceHandle h, uint32_t offset, uint16_t value) {
  uint32_t buffer = value;
  RegisterRequest(h, wire::kIoctlGnc, 1, &buffer, static_cast<int>(offset), 2);
}

// Board control word: clear `bit`, set it when fullHalf is 1, set bits 1 and 4; high byte kept.
void SetControlWordBit(platform::DeviceHandle h, uint16_t bit, int fullHalf) {
  uint16_t value = 0;
  if (!ReadGnc(h, wire::kBoardControlWord, &value)) return;
  uint16_t low = static_cast<uint16_t>(value & 0xFF & ~bit);
  if (fullHalf == 1) low = static_cast<uint16_t>(low | bit);
  low = static_cast<uint16_t>(low | 0x12);
  WriteGnc(h, wire::kBoardControlWord, static_cast<uint16_t>((value & 0xFF00u) | low));
}

}  // namespace

uint16_t ReadSwitch(platform::DeviceHandle h) {
  uint16_t value = 0;
  if (kBoardTable.type->switchRule == wire::SwitchRule::kGncWord6) {
    ReadGnc(h, wire::kGncWord6, &value);  // a failed read leaves 0
    return static_cast<uint16_t>((value >> 8) & 3);
  }
  if (!ReadGnc(h, wire::kBoardControlWord, &value)) return 0;
  return static_cast<uint16_t>(wire::SwitchOfControlWord(value));
}

void SetDuplex(platform::DeviceHandle h, int line, int fullHalf) {
  if (h == platform::kInvalidDevice) return;
  switch (kBoardTable.duplex) {
    case DuplexOutput::kControlWordBits2And5:
      SetControlWordBit(h, line == 0 ? 0x04 : 0x20, fullHalf);
      break;
    case DuplexOutput::kControlWordBit5:
      if (line == 0) {
        SetControlWordBit(h, 0x20, fullHalf);
      } else {
        uint16_t value = 0;
        if (ReadGnc(h, wire::kBoardControlWord, &value)) WriteGnc(h, wire::kBoardControlWord, value);
      }
      break;
    case DuplexOutput::kWord1024WhenHalf: {
      const uint16_t word = fullHalf == 0 ? 1 : 0;
      WriteWords(h, line, 1024, 1, &word);
      break;
    }
    case DuplexOutput::kWord1026WhenFull: {
      const uint16_t word = fullHalf != 0 ? 1 : 0;
      WriteWords(h, line, 1026, 1, &word);
      break;
    }
    case DuplexOutput::kGncWrite6:
      WriteGnc(h, wire::kGncWord6, fullHalf != 0 ? 1 : 0);
      break;
    case DuplexOutput::kGncBit6: {
      uint16_t value = 0;
      ReadGnc(h, wire::kGncWord6, &value);  // not examined: a failed read gives 0
      const uint16_t bit = static_cast<uint16_t>(1u << ((4 * line) & 15));
      value = static_cast<uint16_t>(value & ~bit);
      if (fullHalf != 0) value = static_cast<uint16_t>(value | bit);
      WriteGnc(h, wire::kGncWord6, value);
      break;
    }
    case DuplexOutput::kNone:
      break;
  }
}

bool BoardInfo(platform::DeviceHandle h, void* record) {
  uint32_t returned = 0;
  const uint32_t size = kBoardTable.infoRecordBytes;
  if (size != wire::kInfoShortBytes)
    return platform::DeviceIoControl(h, wire::kIoctlBoardInfo, record, size, record, size, &returned);
  // The short answer: three 32-bit words a, b, c into the caller's 28-byte record as a at 0,
  // b at 4, zero in 8..23 and c at 24.
  uint32_t answer[3] = {};
  if (!platform::DeviceIoControl(h, wire::kIoctlBoardInfo, answer, sizeof answer, answer, sizeof answer, &returned))
    return false;
  unsigned char full[wire::kInfoRecord32Bytes] = {};
  std::memcpy(full, &answer[0], 4);
  std::memcpy(full + 4, &answer[1], 4);
  std::memcpy(full + 24, &answer[2], 4);
  std::memcpy(record, full, sizeof full);
  return true;
}

bool ResetHardware(platform::DeviceHandle h) {
  uint32_t returned = 0;
  return platform::DeviceIoControl(h, wire::kIoctlResetHardware, nullptr, 0, nullptr, 0, &returned);
}

}  // namespace boards
