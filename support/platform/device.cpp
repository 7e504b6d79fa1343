// Board devices on virtual board device files: the file is mapped shared and every request is
// run by the device emulation (sim/device.h) on that mapping.
#include "support/platform/device.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/device.h"
#include "support/platform/error.h"
#include "support/platform/runtime_dir.h"

namespace platform {
namespace {

struct OpenDevice {
  int fd = -1;
  DeviceFileMapping mapping;
  sim::DeviceImage image;
};

OpenDevice* FromHandle(DeviceHandle handle) {
  if (handle == kInvalidDevice || handle == 0) return nullptr;
  return reinterpret_cast<OpenDevice*>(handle);
}

bool Fail(int error) {
  SetLastError(error);
  errno = error;
  return false;
}

bool ValidDeviceName(const char* name) {
  if (!name || !*name || std::strchr(name, '/')) return false;
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && std::strlen(name) < 256;
}

}  // namespace

bool DeviceFilePath(const char* name, std::string* path) {
  if (!path || !ValidDeviceName(name)) return Fail(EINVAL);
  std::string dir;
  if (!RuntimeDir(dir)) return false;
  *path = dir + "/dev/" + name;
  return true;
}

bool MakeDeviceDir() {
  std::string dir;
  if (!RuntimeDir(dir)) return false;
  dir += "/dev";
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Fail(errno);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return Fail(errno);
  if (!S_ISDIR(st.st_mode)) return Fail(ENOTDIR);
  return true;
}

bool MapDeviceFile(const char* path, size_t bytes, bool create, bool replace, DeviceFileMapping* mapping,
                   int* error) {
  auto fail = [&](int e) {
    if (error) *error = e;
    Fail(e);
    return false;
  };
  if (!path || !mapping || bytes == 0) return fail(EINVAL);
  int flags = O_RDWR | O_CLOEXEC;
  if (create) flags |= O_CREAT | (replace ? O_TRUNC : O_EXCL);
  const int fd = open(path, flags, 0600);
  if (fd < 0) return fail(errno);
  if (create && ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    const int e = errno;
    close(fd);
    return fail(e);
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) < bytes) {
    close(fd);
    return fail(EINVAL);
  }
  void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  const int e = errno;
  close(fd);
  if (base == MAP_FAILED) return fail(e);
  mapping->base = base;
  mapping->bytes = bytes;
  if (error) *error = 0;
  return true;
}

void UnmapDeviceFile(DeviceFileMapping* mapping) {
  if (!mapping || !mapping->base) return;
  munmap(mapping->base, mapping->bytes);
  mapping->base = nullptr;
  mapping->bytes = 0;
}

DeviceHandle CreateDevice(const char* path) {
  static constexpr char kPrefix[] = "\\\\.\\";
  if (!path || std::strncmp(path, kPrefix, sizeof kPrefix - 1) != 0) {
    Fail(EINVAL);
    return kInvalidDevice;
  }
  std::string file;
  if (!DeviceFilePath(path + sizeof kPrefix - 1, &file)) return kInvalidDevice;
  auto* dev = new OpenDevice;
  // A descriptor is kept open for the life of the handle so the handle has a number to show.
  dev->fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
  int error = 0;
  if (dev->fd < 0) {
    error = errno;
  } else if (!MapDeviceFile(file.c_str(), sim::kFileBytes, false, false, &dev->mapping, &error)) {
  } else {
    dev->image = sim::DeviceImage(dev->mapping.base, dev->mapping.bytes);
    if (dev->image.Valid()) return reinterpret_cast<DeviceHandle>(dev);
    error = ENODEV;
  }
  UnmapDeviceFile(&dev->mapping);
  if (dev->fd >= 0) close(dev->fd);
  delete dev;
  Fail(error);
  return kInvalidDevice;
}

bool CloseDevice(DeviceHandle handle) {
  OpenDevice* dev = FromHandle(handle);
  if (!dev) return Fail(EBADF);
  UnmapDeviceFile(&dev->mapping);
  const int rc = close(dev->fd);
  const int e = errno;
  delete dev;
  // Success leaves the last error as it was, as the platform's close does.
  if (rc != 0) return Fail(e);
  return true;
}

unsigned DeviceHandleValue(DeviceHandle handle) {
  const OpenDevice* dev = FromHandle(handle);
  return dev ? static_cast<unsigned>(dev->fd) : 0u;
}

bool ReadDevice(DeviceHandle handle, void* buffer, int64_t bytes, int64_t byteOffset) {
  OpenDevice* dev = FromHandle(handle);
  if (!dev) return Fail(EBADF);
  int error = 0;
  if (!dev->image.Read(byteOffset, buffer, bytes, &error)) return Fail(error);
  return true;
}

bool WriteDevice(DeviceHandle handle, const void* buffer, int64_t bytes, int64_t byteOffset) {
  OpenDevice* dev = FromHandle(handle);
  if (!dev) return Fail(EBADF);
  int error = 0;
  if (!dev->image.Write(byteOffset, buffer, bytes, &error)) return Fail(error);
  return true;
}

bool DeviceIoControl(DeviceHandle handle, uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize,
                     uint32_t* returned) {
  OpenDevice* dev = FromHandle(handle);
  if (!dev) return Fail(EBADF);
  int error = 0;
  if (!dev->image.Control(code, in, inSize, out, outSize, returned, &error)) return Fail(error);
  return true;
}

}  // namespace platform
