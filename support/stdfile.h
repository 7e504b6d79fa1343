// A file opened for writing and appended to (the log file), with reads for completeness.
#pragma once

#include <cstdint>

#include "support/platform/file.h"

class StdFile {
 public:
  using Disposition = platform::Disposition;
  static constexpr Disposition kCreateAlways = Disposition::kCreateAlways;
  static constexpr Disposition kOpenAlways = Disposition::kOpenAlways;
  static constexpr Disposition kOpenExisting = Disposition::kOpenExisting;

  StdFile() = default;
  virtual ~StdFile() { Close(); }
  StdFile(const StdFile&) = delete;
  StdFile& operator=(const StdFile&) = delete;

  // Opens `name` (resolved against the current directory) for writing and moves to its end.
  // False when a file is already open (that one stays open) or the open fails, a name that is
  // not a regular file among them (platform::File never blocks on a FIFO or opens a device).
  virtual bool Open(const char* name, Disposition disposition);
  virtual void Close();
  // Bytes moved, or -1 when closed or the call fails.
  virtual int32_t Read(void* buffer, int32_t count);
  virtual int32_t Write(const void* buffer, int32_t count);

  bool IsOpen() const { return m_file.IsOpen(); }
  const char* Path() const { return m_path; }

 private:
  platform::File m_file;
  char m_path[260] = {};
};
