// Board devices on Linux: a device path always names a virtual board device; these are its
// files, mapped shared under a flock use lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/platform/detail/device.h"

namespace platform {
namespace {

using detail::DeviceFail;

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

bool MapDeviceFile(const char* path, size_t bytes, bool create, DeviceFileMapping* mapping, int* error) {
  auto fail = [&](int e) {
    if (error) *error = e;
    return DeviceFail(e);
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
    return DeviceFail(e);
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

namespace detail {

Device* OpenDevice(const char*, const char* name) { return OpenVirtualDevice(name); }

bool CloseDeviceFile(intptr_t handle) { return close(static_cast<int>(handle)) == 0 || DeviceFail(errno); }

const char* NotInDeviceNames() { return "/"; }

}  // namespace detail

}  // namespace platform
