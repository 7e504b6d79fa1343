// A plain file handle, not inherited by child processes. Read and Write move all bytes asked for
// unless the end of file or an error stops them (interrupted and short transfers are retried).
//
// Only regular files are opened: the open itself never blocks (a FIFO without a writer, a
// terminal) and anything that is not a regular file once open - a folder, FIFO, device or
// socket, or a link to one - is closed again and refused with kNotRegularFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The system's handle of an open file: a descriptor on Linux, a HANDLE on Windows.
using FileHandle = intptr_t;
inline constexpr FileHandle kNoFileHandle = -1;

// LastErrno of an open refused because the path is not a regular file (outside the errno range).
inline constexpr int kNotRegularFile = 0x10001;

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

  // Fails when already open (the open file stays untouched), when the OS refuses, or when the
  // path is not a regular file (kNotRegularFile). On Linux a path opened for writing is not
  // followed when it is a symbolic link itself (kNotRegularFile); Windows, where only an
  // administrator makes such links by default, opens it as the system does.
  bool Open(const char* path, Disposition disposition);
  bool IsOpen() const { return m_fd != kNoFileHandle; }
  void Close();
  // Moves the position to the end; false on failure.
  bool SeekEnd();
  // Bytes moved from/to the current position, or -1 on failure (LastErrno set).
  int64_t Read(void* buffer, size_t count);
  int64_t Write(const void* buffer, size_t count);
  // The same at an absolute offset, leaving the position alone.
  int64_t PRead(void* buffer, size_t count, uint64_t offset);
  int64_t PWrite(const void* buffer, size_t count, uint64_t offset);
  // Size in bytes, or -1.
  int64_t Size() const;
  // The permission bits (mode & 07777), or -1.
  int Permissions() const;
  // Reads from the current position to the end of the file into out (replacing it); false
  // (out empty, LastErrno set) on a read error.
  bool ReadAll(std::string& out);

 private:
  FileHandle m_fd = kNoFileHandle;
};

// Removes a file name; false (LastErrno set) when it cannot, ENOENT when it does not exist.
bool RemoveFile(const char* path);

// The folder part of a file's path: "." for a bare name, "/" for a name in the root folder.
std::string FolderOf(const std::string& path);

// Reads a whole regular file into out; false (out empty, LastErrno set) when it cannot be
// opened or read, or is not a regular file (kNotRegularFile).
bool ReadWholeFile(const char* path, std::string& out);

// Replaces the file at `path` with `bytes` so that readers and other writers only ever see the
// old file or the new one whole: the bytes go to a new temporary file with a unique name in
// the same folder ("<path>.new~XXXXXXXX", not inherited), which is synced and renamed over
// `path`, and the rename is made durable (Linux syncs the folder; Windows renames with
// write-through). On Linux the new file keeps the permission bits of the regular file it
// replaces; otherwise (no file, or a link to a device, a folder entry of another kind) it gets
// 0666 less the umask, like any new file; Windows refuses to replace a read-only file. A
// symbolic link at `path` is replaced itself, not the file it points to.
// On failure the temporary file is removed, the file at `path` is as it was (unless only the
// folder sync failed, which the message says), LastErrno is the errno of the call that failed
// and `error` (when given) reads "<path>: <step> (<system error text>)".
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

}  // namespace platform
