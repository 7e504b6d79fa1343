#include "support/platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "support/platform/error.h"

namespace platform {

namespace {

// Moves `count` bytes by calls of step(done), each moving bytes from offset `done` on, until all
// are moved, a step moves nothing (the end of a file) or fails; EINTR and short moves are retried.
// The bytes moved, or -1 with LastErrno set (EBADF when fd is not open).
template <class Step>
int64_t Transfer(int fd, size_t count, Step step) {
  if (fd == -1) {
    SetLastErrno(EBADF);
    return -1;
  }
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

}  // namespace

int OpenRegular(const char* path, int flags, int mode, int notRegularError) {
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

bool File::Open(const char* path, Disposition disposition) {
  if (m_fd != -1) {
    SetLastErrno(EBUSY);
    return false;
  }
  if (path == nullptr || path[0] == '\0') {
    SetLastErrno(EINVAL);
    return false;
  }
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
  const int fd = OpenRegular(path, flags, 0644, kNotRegularFile);
  if (fd == -1) {
    // A folder opened for writing, a FIFO without a reader, a socket, a symbolic link: not
    // regular files either.
    const int error = LastErrno();
    if (error == EISDIR || error == ENXIO || error == ELOOP) SetLastErrno(kNotRegularFile);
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
    SetLastErrno(m_fd == -1 ? EBADF : errno);
    return false;
  }
  return true;
}

int64_t File::Read(void* buffer, size_t count) {
  char* bytes = static_cast<char*>(buffer);
  return Transfer(m_fd, count, [&](size_t done) { return read(m_fd, bytes + done, count - done); });
}

int64_t File::Write(const void* buffer, size_t count) {
  const char* bytes = static_cast<const char*>(buffer);
  return Transfer(m_fd, count, [&](size_t done) { return write(m_fd, bytes + done, count - done); });
}

int64_t File::PRead(void* buffer, size_t count, uint64_t offset) {
  char* bytes = static_cast<char*>(buffer);
  return Transfer(m_fd, count, [&](size_t done) {
    return pread(m_fd, bytes + done, count - done, static_cast<off_t>(offset + done));
  });
}

int64_t File::PWrite(const void* buffer, size_t count, uint64_t offset) {
  const char* bytes = static_cast<const char*>(buffer);
  return Transfer(m_fd, count, [&](size_t done) {
    return pwrite(m_fd, bytes + done, count - done, static_cast<off_t>(offset + done));
  });
}

int64_t File::Size() const {
  struct stat st {};
  if (m_fd == -1 || fstat(m_fd, &st) == -1) {
    SetLastErrno(m_fd == -1 ? EBADF : errno);
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

int File::Permissions() const {
  struct stat st {};
  if (m_fd == -1 || fstat(m_fd, &st) == -1) {
    SetLastErrno(m_fd == -1 ? EBADF : errno);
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
    SetLastErrno(EINVAL);
    return false;
  }
  if (unlink(path) != 0) {
    SetLastErrno(errno);
    return false;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ReadWholeFile(const char* path, std::string& out) {
  out.clear();
  File file;
  return file.Open(path, Disposition::kReadOnly) && file.ReadAll(out);
}

namespace {

// Failure of ReplaceFile: errno `code` kept as LastErrno and spelled out in `error`.
bool ReplaceFailed(std::string* error, const std::string& path, const char* step, int code) {
  SetLastErrno(code);
  if (error) *error = path + ": " + step + " (" + std::strerror(code) + ")";
  return false;
}

// Eight characters for a temporary name; unique enough that O_EXCL rarely has to retry.
std::string TemporarySuffix() {
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = (static_cast<uint64_t>(getpid()) << 40) ^ static_cast<uint64_t>(now.tv_nsec) ^
               (static_cast<uint64_t>(now.tv_sec) << 20) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  static constexpr char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string out;
  for (int i = 0; i < 8; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    out += kChars[(x >> 33) % (sizeof kChars - 1)];
  }
  return out;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error) {
  if (path.empty() || path.back() == '/') return ReplaceFailed(error, path, "not a file name", EINVAL);
  struct stat old {};
  const bool keepMode = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd == -1; ++attempt) {
    temp = path + ".new~" + TemporarySuffix();
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd == -1 && ((errno != EEXIST && errno != EINTR) || attempt == 100))
      return ReplaceFailed(error, path, "cannot create a temporary file beside it", errno);
  }

  const auto writeFrom = [&](size_t done) { return write(fd, bytes.data() + done, bytes.size() - done); };
  const char* step = nullptr;
  int code = 0;
  if (keepMode && fchmod(fd, old.st_mode & 07777) != 0)
    step = "cannot give the temporary file the mode of the old one";
  else if (Transfer(fd, bytes.size(), writeFrom) != static_cast<int64_t>(bytes.size()))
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
