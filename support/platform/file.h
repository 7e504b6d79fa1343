// A plain file handle. Descriptors are close-on-exec. Read and Write move all bytes asked for
// unless the end of file or an error stops them (EINTR and short transfers are retried).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class Disposition {
  kCreateAlways,  // write; create, or empty an existing file
  kOpenAlways,    // write; create when missing, keep the contents
  kOpenExisting,  // write; fail when missing
  kReadOnly,      // read; fail when missing
};

class File {
 public:
  File() = default;
  ~File() { Close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Fails when already open (the open file stays untouched) or when the OS refuses.
  bool Open(const char* path, Disposition disposition);
  bool IsOpen() const { return m_fd != -1; }
  void Close();
  // Moves the position to the end; false on failure.
  bool SeekEnd();
  // Bytes moved from/to the current position, or -1 on failure (LastError set).
  int64_t Read(void* buffer, size_t count);
  int64_t Write(const void* buffer, size_t count);
  // The same at an absolute offset, leaving the position alone.
  int64_t PRead(void* buffer, size_t count, uint64_t offset);
  int64_t PWrite(const void* buffer, size_t count, uint64_t offset);
  // Size in bytes, or -1.
  int64_t Size() const;

 private:
  int m_fd = -1;
};

// Removes a file name; false (LastError set) when it cannot, ENOENT when it does not exist.
bool RemoveFile(const char* path);

// Reads a whole file into out; false (out empty) when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::string& out);

// Replaces the file at `path` with `bytes` so that readers and other writers only ever see the
// old file or the new one whole: the bytes go to a new temporary file with a unique name in
// the same folder ("<path>.new~XXXXXXXX", close-on-exec), which is synced and renamed over
// `path`; then the folder is synced. The new file keeps the permission bits of the regular
// file it replaces; otherwise (no file, or a link to a device, a folder entry of another kind)
// it gets 0666 less the umask, like any new file. A symbolic link at `path` is replaced
// itself, not the file it points to.
// On failure the temporary file is removed, the file at `path` is as it was (unless only the
// folder sync failed, which the message says), LastError is the errno of the call that failed
// and `error` (when given) reads "<path>: <step> (<system error text>)".
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

}  // namespace platform
