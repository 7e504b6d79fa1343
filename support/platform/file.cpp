/*
 * File methods check that a handle is open (EBADF otherwise) and pass the work to the
 * system-specific detail functions. ReadAll builds on Size and Read, and ReadWholeFile opens a
 * File read-only and reads it whole. The detail helpers build unique temporary names and failure
 * reports.
 */
#include "support/platform/file.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "support/platform/detail/file.h"
#include "support/platform/error.h"

namespace platform {

namespace {

// EBADF for a call on a File that is not open.
bool IsOpenOrFail(FileHandle fd) {
  if (fd != kNoFileHandle) return true;
  SetLastErrno(EBADF);
  return false;
}

}  // namespace

bool File::Open(const char* path, Disposition disposition) {
  // A second Open on an open File reports EBUSY and leaves the open file in place rather than
  // replacing its handle.
  if (m_fd != kNoFileHandle) {
    SetLastErrno(EBUSY);
    return false;
  }
  if (path == nullptr || path[0] == '\0') {
    SetLastErrno(EINVAL);
    return false;
  }
  m_fd = detail::OpenFileHandle(path, disposition);
  return m_fd != kNoFileHandle;
}

void File::Close() {
  // Resetting the handle makes a repeated Close, the destructor's included, do nothing and lets
  // the File be opened again.
  if (m_fd == kNoFileHandle) return;
  detail::CloseFileHandle(m_fd);
  m_fd = kNoFileHandle;
}

bool File::SeekEnd() { return IsOpenOrFail(m_fd) && detail::SeekFileEnd(m_fd); }

int64_t File::Read(void* buffer, size_t count) {
  return IsOpenOrFail(m_fd) ? detail::ReadFrom(m_fd, buffer, count) : -1;
}

int64_t File::Write(const void* buffer, size_t count) {
  return IsOpenOrFail(m_fd) ? detail::WriteTo(m_fd, buffer, count) : -1;
}

int64_t File::PRead(void* buffer, size_t count, uint64_t offset) {
  return IsOpenOrFail(m_fd) ? detail::ReadAt(m_fd, buffer, count, offset) : -1;
}

int64_t File::PWrite(const void* buffer, size_t count, uint64_t offset) {
  return IsOpenOrFail(m_fd) ? detail::WriteAt(m_fd, buffer, count, offset) : -1;
}

int64_t File::Size() const { return IsOpenOrFail(m_fd) ? detail::FileSize(m_fd) : -1; }

int File::Permissions() const { return IsOpenOrFail(m_fd) ? detail::FilePermissions(m_fd) : -1; }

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
  return detail::RemoveFileName(path);
}

bool ReadWholeFile(const char* path, std::string& out) {
  out.clear();
  File file;
  // The File destructor closes the handle whether the open or the read failed.
  return file.Open(path, Disposition::kReadOnly) && file.ReadAll(out);
}

namespace detail {

std::string TemporaryName(const std::string& path) {
  static std::atomic<uint64_t> counter{0};
  // The counter makes successive names in one process differ even when TemporarySeed returns the
  // same value.
  uint64_t x = TemporarySeed() ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  const std::string_view chars = TemporaryNameChars();
  std::string out = path + ".new~";
  for (int i = 0; i < 8; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    // Each of the 8 characters is taken from the upper bits of the next generator state.
    out += chars[(x >> 33) % chars.size()];
  }
  return out;
}

bool ReplaceFailed(std::string* error, const std::string& path, const char* step, int code) {
  // Always returns false, so a failing step can end its caller with return ReplaceFailed(...).
  SetLastErrno(code);
  if (error) *error = path + ": " + step + " (" + std::strerror(code) + ")";
  return false;
}

}  // namespace detail

}  // namespace platform
