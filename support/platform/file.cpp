#include "support/platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/platform/error.h"

namespace platform {

bool File::Open(const char* path, Disposition disposition) {
  if (m_fd != -1) {
    SetLastError(EBUSY);
    return false;
  }
  if (path == nullptr || path[0] == '\0') {
    SetLastError(EINVAL);
    return false;
  }
  int flags = O_CLOEXEC;
  switch (disposition) {
    case Disposition::kCreateAlways: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Disposition::kOpenAlways: flags |= O_WRONLY | O_CREAT; break;
    case Disposition::kOpenExisting: flags |= O_WRONLY; break;
    case Disposition::kReadOnly: flags |= O_RDONLY; break;
  }
  int fd;
  do fd = open(path, flags, 0644);
  while (fd == -1 && errno == EINTR);
  if (fd == -1) {
    SetLastError(errno);
    return false;
  }
  m_fd = fd;
  return true;
}

void File::Close() {
  if (m_fd == -1) return;
  close(m_fd);
  m_fd = -1;
}

bool File::SeekEnd() {
  if (m_fd == -1 || lseek(m_fd, 0, SEEK_END) == -1) {
    SetLastError(m_fd == -1 ? EBADF : errno);
    return false;
  }
  return true;
}

int64_t File::Read(void* buffer, size_t count) {
  if (m_fd == -1) {
    SetLastError(EBADF);
    return -1;
  }
  size_t done = 0;
  while (done < count) {
    const ssize_t n = read(m_fd, static_cast<char*>(buffer) + done, count - done);
    if (n == 0) break;
    if (n == -1) {
      if (errno == EINTR) continue;
      SetLastError(errno);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t File::Write(const void* buffer, size_t count) {
  if (m_fd == -1) {
    SetLastError(EBADF);
    return -1;
  }
  size_t done = 0;
  while (done < count) {
    const ssize_t n = write(m_fd, static_cast<const char*>(buffer) + done, count - done);
    if (n == -1) {
      if (errno == EINTR) continue;
      SetLastError(errno);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t File::PRead(void* buffer, size_t count, uint64_t offset) {
  if (m_fd == -1) {
    SetLastError(EBADF);
    return -1;
  }
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(m_fd, static_cast<char*>(buffer) + done, count - done, static_cast<off_t>(offset + done));
    if (n == 0) break;
    if (n == -1) {
      if (errno == EINTR) continue;
      SetLastError(errno);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t File::PWrite(const void* buffer, size_t count, uint64_t offset) {
  if (m_fd == -1) {
    SetLastError(EBADF);
    return -1;
  }
  size_t done = 0;
  while (done < count) {
    const ssize_t n =
        pwrite(m_fd, static_cast<const char*>(buffer) + done, count - done, static_cast<off_t>(offset + done));
    if (n == -1) {
      if (errno == EINTR) continue;
      SetLastError(errno);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t File::Size() const {
  struct stat st {};
  if (m_fd == -1 || fstat(m_fd, &st) == -1) {
    SetLastError(m_fd == -1 ? EBADF : errno);
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

bool RemoveFile(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    SetLastError(EINVAL);
    return false;
  }
  if (unlink(path) != 0) {
    SetLastError(errno);
    return false;
  }
  return true;
}

bool ReadWholeFile(const char* path, std::string& out) {
  out.clear();
  File file;
  if (!file.Open(path, Disposition::kReadOnly)) return false;
  const int64_t size = file.Size();
  if (size < 0) return false;
  out.resize(static_cast<size_t>(size));
  const int64_t n = file.Read(out.data(), out.size());
  if (n < 0) {
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(n));
  return true;
}

}  // namespace platform
