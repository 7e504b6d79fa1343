// Board devices on virtual board device files: the file is mapped shared and every request is
// run by the device emulation of the wire contract (support/wire/device_image.h) on that mapping.
#include "support/platform/device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "support/platform/clock.h"
#include "support/platform/error.h"
#include "support/platform/runtime_dir.h"
#include "support/wire/device_image.h"
#include "support/wire/driver_requests.h"

namespace platform {
namespace {

struct OpenDevice {
  DeviceFileMapping mapping;
  wire::DeviceImage image;
};

OpenDevice* FromHandle(DeviceHandle handle) {
  if (handle == kInvalidDevice || handle == 0) return nullptr;
  return reinterpret_cast<OpenDevice*>(handle);
}

bool Fail(int error) {
  SetLastErrno(error);
  errno = error;
  return false;
}

bool ValidDeviceName(const char* name) {
  if (!name || !*name || std::strchr(name, '/')) return false;
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && std::strlen(name) < 256;
}

// Opens an existing file without following a symbolic link (ELOOP) and without blocking on a
// FIFO; anything but a regular file is refused with EINVAL. -1 with *error set on failure.
int OpenRegular(const char* path, int flags, int* error) {
  const int fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = (errno == EISDIR || errno == ENXIO) ? EINVAL : errno;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *error = EINVAL;
    return -1;
  }
  return fd;
}

// True when path still names the file open at fd: it was not removed or replaced since.
bool StillAt(int fd, const char* path) {
  struct stat opened, named;
  return fstat(fd, &opened) == 0 && lstat(path, &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

int Flock(int fd, int operation) {
  int rc;
  do rc = flock(fd, operation);
  while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

bool DeviceFilePath(const char* name, std::string* path) {
  if (!path || !ValidDeviceName(name)) return Fail(EINVAL);
  std::string dir;
  if (!DeviceDir(dir)) return false;
  *path = dir + "/" + name;
  return true;
}

bool MakeDeviceDir() {
  std::string dir;
  return DeviceDir(dir);
}

bool MapDeviceFile(const char* path, size_t bytes, bool create, DeviceFileMapping* mapping, int* error) {
  auto fail = [&](int e) {
    if (error) *error = e;
    Fail(e);
    return false;
  };
  if (!path || !mapping || bytes == 0) return fail(EINVAL);
  // A file removed between its open and its use lock is opened again (it is gone or new then).
  for (int attempt = 0; attempt < 8; ++attempt) {
    int e = 0;
    const int fd =
        create ? open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : OpenRegular(path, O_RDWR, &e);
    if (fd < 0) return fail(create ? errno : e);
    if (create && ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
      e = errno;
      unlink(path);
      close(fd);
      return fail(e);
    }
    if (Flock(fd, LOCK_SH) != 0) {
      e = errno;
      close(fd);
      return fail(e);
    }
    if (!StillAt(fd, path)) {
      close(fd);
      continue;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < bytes) {
      close(fd);
      return fail(EINVAL);
    }
    void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
      e = errno;
      close(fd);
      return fail(e);
    }
    mapping->base = base;
    mapping->bytes = bytes;
    mapping->handle = fd;
    if (error) *error = 0;
    return true;
  }
  return fail(create ? EEXIST : ENOENT);
}

void UnmapDeviceFile(DeviceFileMapping* mapping) {
  if (!mapping) return;
  if (mapping->base) munmap(mapping->base, mapping->bytes);
  if (mapping->handle >= 0) close(static_cast<int>(mapping->handle));
  *mapping = DeviceFileMapping();
}

bool RemoveDeviceFile(const char* path, int* error) {
  auto fail = [&](int e) {
    if (error) *error = e;
    Fail(e);
    return false;
  };
  if (!path) return fail(EINVAL);
  int e = 0;
  const int fd = OpenRegular(path, O_RDONLY, &e);
  if (fd < 0) return fail(e);
  // The exclusive lock is had only while no mapping holds its shared one; holding it across the
  // unlink keeps a process that opens the file meanwhile from using it (it sees it removed).
  if (Flock(fd, LOCK_EX | LOCK_NB) != 0) {
    e = errno == EWOULDBLOCK ? EBUSY : errno;
    close(fd);
    return fail(e);
  }
  if (!StillAt(fd, path)) {
    close(fd);
    return fail(ENOENT);
  }
  if (unlink(path) != 0) {
    e = errno;
    close(fd);
    return fail(e);
  }
  close(fd);
  if (error) *error = 0;
  return true;
}

DeviceHandle CreateDevice(const char* path) {
  constexpr size_t kPrefixLength = sizeof wire::kDevicePathPrefix - 1;
  if (!path || std::strncmp(path, wire::kDevicePathPrefix, kPrefixLength) != 0) {
    Fail(EINVAL);
    return kInvalidDevice;
  }
  std::string file;
  if (!DeviceFilePath(path + kPrefixLength, &file)) return kInvalidDevice;
  auto* dev = new OpenDevice;
  int error = 0;
  if (MapDeviceFile(file.c_str(), wire::kFileBytes, false, &dev->mapping, &error)) {
    dev->image = wire::DeviceImage(dev->mapping.base, dev->mapping.bytes);
    dev->image.SetClock(&MonotonicNs);
    if (dev->image.Valid()) return reinterpret_cast<DeviceHandle>(dev);
    error = ENODEV;
  }
  UnmapDeviceFile(&dev->mapping);
  delete dev;
  Fail(error);
  return kInvalidDevice;
}

bool CloseDevice(DeviceHandle handle) {
  OpenDevice* dev = FromHandle(handle);
  if (!dev) return Fail(EBADF);
  // The descriptor is closed here, so its error can be reported.
  const int fd = static_cast<int>(dev->mapping.handle);
  dev->mapping.handle = -1;
  UnmapDeviceFile(&dev->mapping);
  const int rc = close(fd);
  const int e = errno;
  delete dev;
  // Success leaves the last error as it was, as the platform's close does.
  if (rc != 0) return Fail(e);
  return true;
}

unsigned DeviceHandleValue(DeviceHandle handle) {
  const OpenDevice* dev = FromHandle(handle);
  return dev ? static_cast<unsigned>(dev->mapping.handle) : 0u;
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
