// An exclusive lock on a file that dies with its holder: a program that must run once per folder
// takes it at start without waiting, a profile writer waits for it around its read-modify-write.
// The lock belongs to the LockFile that took it: it is released when that releases it, or when
// the holder exits or is killed, and a second TryAcquire in the same process fails like one
// from another process. Linux locks the open file with flock; Windows locks one byte far past
// the end, so the holder's id stays readable (posix/, win32/lock_file.cpp).
#pragma once

#include <cstdint>

namespace platform {

class LockFile {
 public:
  LockFile() = default;
  ~LockFile() { Release(); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Opens (creating when missing, mode 0600) and locks path without waiting; on success the file
  // then holds this process's id as decimal text. When another holder has it: false with
  // LastErrno EWOULDBLOCK and *holderPid the id that holder wrote (0 when unreadable). Other
  // failures: false with LastErrno set and *holderPid 0.
  bool TryAcquire(const char* path, long* holderPid);
  // The same, but waits for another holder to let go; false with LastErrno set when the file
  // cannot be opened or written.
  bool Acquire(const char* path);
  // Empties the file and drops the lock. The file stays: removing it would let two later
  // holders lock two different files of the same name.
  void Release();
  bool Held() const { return m_handle != -1; }

 private:
  bool Take(const char* path, bool wait, long* holderPid);

  intptr_t m_handle = -1;  // descriptor or HANDLE of the locked file
};

// The calling process's id.
long CurrentProcessId();

}  // namespace platform
