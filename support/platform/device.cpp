// Board devices: the argument checks, the device file paths and the virtual board device every
// system has, run by the device emulation of the wire contract (support/wire/device_image.h) on
// the shared mapping of its file.
#include "support/platform/device.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "support/platform/clock.h"
#include "support/platform/detail/device.h"
#include "support/platform/error.h"
#include "support/platform/runtime_dir.h"
#include "support/wire/device_image.h"
#include "support/wire/driver_requests.h"

namespace platform {

namespace detail {

namespace {

// A virtual board device: its file's mapping and the device image run on it; each operation goes
// to the image, and a failure turns the image's error into the last error.
class VirtualDevice final : public Device {
 public:
  bool Close() override {
    // The handle is saved and cleared before the mapping is undone, and only its own close decides
    // the result.
    const intptr_t file = mapping.handle;
    mapping.handle = -1;
    UnmapDeviceFile(&mapping);
    return CloseDeviceFile(file);
  }

  // The device file's handle serves as the device's value.
  unsigned Value() const override { return static_cast<unsigned>(mapping.handle); }

  bool Read(void* buffer, int64_t bytes, int64_t byteOffset) override {
    int error = 0;
    // On failure DeviceFail records the image's error and makes the whole expression false.
    return image.Read(byteOffset, buffer, bytes, &error) || DeviceFail(error);
  }

  bool Write(const void* buffer, int64_t bytes, int64_t byteOffset) override {
    int error = 0;
    return image.Write(byteOffset, buffer, bytes, &error) || DeviceFail(error);
  }

  bool Control(uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned) override {
    int error = 0;
    return image.Control(code, in, inSize, out, outSize, returned, &error) || DeviceFail(error);
  }

  DeviceFileMapping mapping;
  wire::DeviceImage image;
};

bool ValidDeviceName(const char* name) {
  // A name is refused when null or empty, when it holds any character NotInDeviceNames lists, when
  // it is "." or "..", or at 256 characters or more.
  if (!name || !*name || std::strpbrk(name, NotInDeviceNames())) return false;
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && std::strlen(name) < 256;
}

}  // namespace

bool DeviceFail(int error) {
  SetLastErrno(error);
  errno = error;
  return false;
}

Device* OpenVirtualDevice(const char* name) {
  std::string file;
  if (!DeviceFilePath(name, &file)) return nullptr;
  auto* dev = new VirtualDevice;
  int error = 0;
  // The file is mapped at wire::kFileBytes; a mapping that succeeds but holds no valid image fails
  // with ENODEV.
  if (MapDeviceFile(file.c_str(), wire::kFileBytes, false, &dev->mapping, &error)) {
    dev->image = wire::DeviceImage(dev->mapping.base, dev->mapping.bytes);
    // The image takes its time from the monotonic nanosecond clock.
    dev->image.SetClock(&MonotonicNs);
    if (dev->image.Valid()) return dev;
    error = ENODEV;
  }
  // Reached on either failure: the mapping is undone, the device freed, and the error kept as the
  // last error.
  UnmapDeviceFile(&dev->mapping);
  delete dev;
  DeviceFail(error);
  return nullptr;
}

}  // namespace detail

namespace {

detail::Device* FromHandle(DeviceHandle handle) {
  // A handle is the Device pointer itself; kInvalidDevice and 0 give null, which the callers
  // report as EBADF.
  if (handle == kInvalidDevice || handle == 0) return nullptr;
  return reinterpret_cast<detail::Device*>(handle);
}

}  // namespace

bool DeviceFilePath(const char* name, std::string* path) {
  if (!path || !detail::ValidDeviceName(name)) return detail::DeviceFail(EINVAL);
  std::string dir;
  if (!DeviceDir(dir)) return false;
  *path = dir + "/" + name;
  return true;
}

bool MakeDeviceDir() {
  // All it does is make DeviceDir create and check the folder; the path itself is discarded.
  std::string dir;
  return DeviceDir(dir);
}

DeviceHandle CreateDevice(const char* path) {
  // The prefix length without the literal's NUL; the name after the prefix goes to the system
  // half.
  constexpr size_t kPrefixLength = sizeof wire::kDevicePathPrefix - 1;
  if (!path || std::strncmp(path, wire::kDevicePathPrefix, kPrefixLength) != 0) {
    detail::DeviceFail(EINVAL);
    return kInvalidDevice;
  }
  detail::Device* dev = detail::OpenDevice(path, path + kPrefixLength);
  return dev ? reinterpret_cast<DeviceHandle>(dev) : kInvalidDevice;
}

bool CloseDevice(DeviceHandle handle) {
  detail::Device* dev = FromHandle(handle);
  if (!dev) return detail::DeviceFail(EBADF);
  // Success leaves the last error as it was, as the platform's close does.
  const bool closed = dev->Close();
  // The device is freed even when its close fails, so the handle is dead either way.
  delete dev;
  return closed;
}

unsigned DeviceHandleValue(DeviceHandle handle) {
  const detail::Device* dev = FromHandle(handle);
  return dev ? dev->Value() : 0u;
}

bool ReadDevice(DeviceHandle handle, void* buffer, int64_t bytes, int64_t byteOffset) {
  detail::Device* dev = FromHandle(handle);
  return dev ? dev->Read(buffer, bytes, byteOffset) : detail::DeviceFail(EBADF);
}

bool WriteDevice(DeviceHandle handle, const void* buffer, int64_t bytes, int64_t byteOffset) {
  detail::Device* dev = FromHandle(handle);
  return dev ? dev->Write(buffer, bytes, byteOffset) : detail::DeviceFail(EBADF);
}

bool DeviceIoControl(DeviceHandle handle, uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize,
                     uint32_t* returned) {
  detail::Device* dev = FromHandle(handle);
  return dev ? dev->Control(code, in, inSize, out, outSize, returned) : detail::DeviceFail(EBADF);
}

}  // namespace platform
