#include "support/platform/posix/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "support/platform/detail/file.h"
#include "support/platform/error.h"

namespace platform {

namespace {

// Moves `count` bytes by calls of step(done), each moving bytes from offset `done` on, until all
// are moved, a step moves nothing (the end of a file) or fails; EINTR and short moves are retried.
// The bytes moved, or -1 with LastErrno set.
template <class Step>
int64_t Transfer(size_t count, Step step) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = step(done);
    if (n == 0) break;
    if (n == -1) {
      if (errno == EINTR) continue;
      SetLastErrno(errno);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int Fd(FileHandle handle) { return static_cast<int>(handle); }

}  // namespace

int posix::OpenRegular(const char* path, int flags, int mode, int notRegularError) {
  int fd;
  do fd = open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, static_cast<mode_t>(mode));
  while (fd == -1 && errno == EINTR);
  if (fd == -1) {
    SetLastErrno(errno);
    return -1;
  }
  struct stat st {};
  const int error = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : notRegularError;
  if (error != 0) {
    close(fd);
    SetLastErrno(error);
    return -1;
  }
  return fd;
}

namespace detail {

FileHandle OpenFileHandle(const char* path, Disposition disposition) {
  // O_NONBLOCK keeps the open of a FIFO or device from waiting; regular files ignore it.
  int flags = 0;
  switch (disposition) {
    case Disposition::kCreateAlways:
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case Disposition::kOpenAlways:
      flags = O_WRONLY | O_CREAT;
      break;
    case Disposition::kOpenExisting:
      flags = O_WRONLY;
      break;
    case Disposition::kReadOnly:
      flags = O_RDONLY;
      break;
  }
  // A file opened for writing is never reached through a symbolic link at its name (a link
  // planted where a log is written would have it append to any file the process may write).
  if (disposition != Disposition::kReadOnly) flags |= O_NOFOLLOW;
  const int fd = posix::OpenRegular(path, flags, 0644, kNotRegularFile);
  if (fd == -1) {
    // A folder opened for writing, a FIFO without a reader, a socket, a symbolic link: not
    // regular files either.
    const int error = LastErrno();
    if (error == EISDIR || error == ENXIO || error == ELOOP) SetLastErrno(kNotRegularFile);
    return kNoFileHandle;
  }
  return fd;
}

void CloseFileHandle(FileHandle handle) { close(Fd(handle)); }

bool SeekFileEnd(FileHandle handle) {
  if (lseek(Fd(handle), 0, SEEK_END) == -1) {
    SetLastErrno(errno);
    return false;
  }
  return true;
}

int64_t ReadFrom(FileHandle handle, void* buffer, size_t count) {
  char* bytes = static_cast<char*>(buffer);
  return Transfer(count, [&](size_t done) { return read(Fd(handle), bytes + done, count - done); });
}

int64_t WriteTo(FileHandle handle, const void* buffer, size_t count) {
  const char* bytes = static_cast<const char*>(buffer);
  return Transfer(count, [&](size_t done) { return write(Fd(handle), bytes + done, count - done); });
}

int64_t ReadAt(FileHandle handle, void* buffer, size_t count, uint64_t offset) {
  char* bytes = static_cast<char*>(buffer);
  return Transfer(count, [&](size_t done) {
    return pread(Fd(handle), bytes + done, count - done, static_cast<off_t>(offset + done));
  });
}

int64_t WriteAt(FileHandle handle, const void* buffer, size_t count, uint64_t offset) {
  const char* bytes = static_cast<const char*>(buffer);
  return Transfer(count, [&](size_t done) {
    return pwrite(Fd(handle), bytes + done, count - done, static_cast<off_t>(offset + done));
  });
}

int64_t FileSize(FileHandle handle) {
  struct stat st {};
  if (fstat(Fd(handle), &st) == -1) {
    SetLastErrno(errno);
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

int FilePermissions(FileHandle handle) {
  struct stat st {};
  if (fstat(Fd(handle), &st) == -1) {
    SetLastErrno(errno);
    return -1;
  }
  return static_cast<int>(st.st_mode & 07777);
}

bool RemoveFileName(const char* path) {
  if (unlink(path) != 0) {
    SetLastErrno(errno);
    return false;
  }
  return true;
}

uint64_t TemporarySeed() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<uint64_t>(getpid()) << 40) ^ static_cast<uint64_t>(now.tv_nsec) ^
         (static_cast<uint64_t>(now.tv_sec) << 20);
}

std::string_view TemporaryNameChars() { return "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"; }

}  // namespace detail

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error) {
  using detail::ReplaceFailed;
  if (path.empty() || path.back() == '/') return ReplaceFailed(error, path, "not a file name", EINVAL);
  struct stat old {};
  const bool keepMode = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd == -1; ++attempt) {
    temp = detail::TemporaryName(path);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd == -1 && ((errno != EEXIST && errno != EINTR) || attempt == 100))
      return ReplaceFailed(error, path, "cannot create a temporary file beside it", errno);
  }

  const char* step = nullptr;
  int code = 0;
  if (keepMode && fchmod(fd, old.st_mode & 07777) != 0)
    step = "cannot give the temporary file the mode of the old one";
  else if (detail::WriteTo(fd, bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size()))
    step = "cannot write";
  else if (fsync(fd) != 0)
    step = "cannot write to disk";
  if (step) code = errno;
  // Some file systems report a failed write only at close; Linux closes even on EINTR.
  if (close(fd) != 0 && !step && errno != EINTR) {
    step = "cannot write";
    code = errno;
  }
  if (!step && rename(temp.c_str(), path.c_str()) != 0) {
    step = "cannot replace the file";
    code = errno;
  }
  if (step) {
    unlink(temp.c_str());
    return ReplaceFailed(error, path, step, code);
  }

  // The new name is durable once the folder is synced. A folder that cannot be opened for
  // reading, or a file system without folder sync (EINVAL), leaves that to the system.
  const int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir != -1) {
    const bool synced = fsync(dir) == 0 || errno == EINVAL;
    const int syncError = errno;
    close(dir);
    if (!synced) return ReplaceFailed(error, path, "replaced, but syncing its folder failed", syncError);
  }
  return true;
}

}  // namespace platform
