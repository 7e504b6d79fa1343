/*
 * Opens a file by its full path and moves to its end, so writes append. Reads and writes pass
 * through after checking the open state, the buffer and the count.
 */
#include "support/stdfile.h"

#include <cstring>

#include "support/platform/path.h"

bool StdFile::Open(const char* name, Disposition disposition) {
  if (m_file.IsOpen() || name == nullptr) return false;
  char path[sizeof m_path];
  // When the name cannot be made into a full path, it is used as given, provided it fits in the
  // buffer with its terminator.
  if (!platform::GetFullPathName(name, path, sizeof path)) {
    if (std::strlen(name) >= sizeof path) return false;
    std::strcpy(path, name);
  }
  if (!m_file.Open(path, disposition)) return false;
  if (!m_file.SeekEnd()) {
    m_file.Close();
    return false;
  }
  // The path is stored only after both the open and the seek succeed, so a failed Open leaves
  // Path() as it was.
  std::memcpy(m_path, path, sizeof m_path);
  return true;
}

void StdFile::Close() {
  m_file.Close();
  m_path[0] = '\0';
}

int32_t StdFile::Read(void* buffer, int32_t count) {
  if (!m_file.IsOpen() || buffer == nullptr || count < 0) return -1;
  return static_cast<int32_t>(m_file.Read(buffer, static_cast<size_t>(count)));
}

int32_t StdFile::Write(const void* buffer, int32_t count) {
  if (!m_file.IsOpen() || buffer == nullptr || count < 0) return -1;
  return static_cast<int32_t>(m_file.Write(buffer, static_cast<size_t>(count)));
}
