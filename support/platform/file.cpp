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
  // O_NONBLOCK keeps the open of a FIFO or device from waiting; regular files ignore it.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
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
    // A folder opened for writing, a FIFO without a reader, a socket: not regular files either.
    SetLastError(errno == EISDIR || errno == ENXIO ? kNotRegularFile : errno);
    return false;
  }
  struct stat st {};
  const int error = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : kNotRegularFile;
  if (error != 0) {
    close(fd);
    SetLastError(error);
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

int File::Permissions() const {
  struct stat st {};
  if (m_fd == -1 || fstat(m_fd, &st) == -1) {
    SetLastError(m_fd == -1 ? EBADF : errno);
    return -1;
  }
  return static_cast<int>(st.st_mode & 07777);
}

bool File::ReadAll(std::string& out) {
  out.clear();
  const int64_t size = Size();
  if (size < 0) return false;
  // The size is a hint: a file that grows or shrinks meanwhile is read to its actual end.
  out.resize(static_cast<size_t>(size) + 1);
  size_t used = 0;
  for (;;) {
    const int64_t n = Read(out.data() + used, out.size() - used);
    if (n < 0) {
      out.clear();
      return false;
    }
    used += static_cast<size_t>(n);
    if (used < out.size()) break;
    out.resize(out.size() * 2);
  }
  out.resize(used);
  return true;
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
  return file.Open(path, Disposition::kReadOnly) && file.ReadAll(out);
}

}  // namespace platform
