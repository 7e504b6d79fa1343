// A pseudo-terminal in raw mode: the program keeps the master side and moves bytes without
// waiting; a serial program opens Path() as if it were a serial port. The terminal side stays
// open here too, so the master never sees a hang-up while no program has the terminal open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class Pty {
 public:
  Pty() = default;
  ~Pty() { Close(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Makes a new pseudo-terminal; false (LastErrno set) when the OS refuses or one is open, and
  // always on Windows, which has none (ENOSYS).
  bool Open();
  void Close();
  bool IsOpen() const { return m_master != -1; }
  // Path of the terminal side, for example /dev/pts/3; empty when closed.
  const std::string& Path() const { return m_path; }

  // Bytes moved without waiting: 0 when none are there (Read) or none fit (Write); -1 on failure
  // (LastErrno set).
  int64_t Read(void* buffer, size_t count);
  int64_t Write(const void* buffer, size_t count);

 private:
  int m_master = -1;
  int m_terminal = -1;
  std::string m_path;
};

}  // namespace platform
