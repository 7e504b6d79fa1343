// What device.cpp shares with the system halves (internal): an open device behind a
// DeviceHandle and the system's part of opening one.
#pragma once

#include <cstdint>

#include "support/platform/device.h"

namespace platform::detail {

// An open device: a virtual board device file (device.cpp), or a real board's driver where the
// system has them (the Windows half).
class Device {
 public:
  virtual ~Device() = default;
  // Closes what the device holds; false with the last error set when the system's close fails.
  virtual bool Close() = 0;
  virtual unsigned Value() const = 0;
  virtual bool Read(void* buffer, int64_t bytes, int64_t byteOffset) = 0;
  virtual bool Write(const void* buffer, int64_t bytes, int64_t byteOffset) = 0;
  virtual bool Control(uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned) = 0;
};

// Sets the last error and errno to `error`; returns false.
bool DeviceFail(int error);

// The virtual board device file <runtime dir>/dev/name, mapped and checked; null with the last
// error set when it cannot be opened or holds no valid device (ENODEV).
Device* OpenVirtualDevice(const char* name);

// System half:

// The device the path "\\.\name" names on this system; null with the last error set.
Device* OpenDevice(const char* path, const char* name);
// Closes a device file's handle (DeviceFileMapping::handle); false with the last error set.
bool CloseDeviceFile(intptr_t handle);
// The characters a device name may not hold (besides being "." or "..").
const char* NotInDeviceNames();

}  // namespace platform::detail
