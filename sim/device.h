// Virtual board device: the file that stands in for a master board and its kernel-mode driver.
//
// A device is one file of wire::kFileBytes bytes, mapped shared by every process that uses it
// (board libraries through the platform device API, the link simulator, tests, `vexa-sim device`).
// This header: a device file by path (create, open, inspect, set the switch and the faults).
// The file's layout and the device behaviour over its bytes are the link's wire contract
// (support/wire/device_layout.h, support/wire/device_image.h).
#pragma once

#include <cstddef>
#include <string>

#include "support/wire/device_image.h"

namespace sim {

// A device file by path, mapped shared for as long as the object lives.
class Device {
 public:
  Device() = default;
  ~Device() { Close(); }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Path of device NAME in the runtime directory: <runtime dir>/dev/NAME; false when the
  // runtime directory is unusable.
  static bool PathOf(const std::string& name, std::string* path);
  // Makes <runtime dir>/dev; false on failure.
  static bool MakeDeviceDir();

  // Creates a new device file and formats it for the board type. Fails when the path exists
  // (EEXIST); with replace an existing device file is removed first, unless some process maps
  // it (EBUSY). A symbolic link or other non-regular file at the path is never touched.
  bool Create(const std::string& path, wire::BoardType type, bool replace = false);
  // Opens an existing device file; fails when it is not a device of this format.
  bool Open(const std::string& path);
  // Takes the device file of a board for the link simulator: a device of this board type is
  // opened as it is (line state, faults, counters kept: applications may be using it); a
  // missing one is created. A regular file that is not such a device is replaced only while
  // nobody maps it, else refused (EBUSY). *created says whether the file is new.
  bool Adopt(const std::string& path, wire::BoardType type, bool* created);
  void Close();
  bool IsOpen() const { return m_base != nullptr; }
  // errno of the last failed Create/Open/Adopt, and what it means for a device file.
  int Error() const { return m_error; }
  std::string ErrorText() const;
  // Removes the device file at path unless some process maps it; false with *error (the
  // meaning of the failure, as ErrorText) otherwise.
  static bool Remove(const std::string& path, std::string* error);

  wire::DeviceImage& Image() { return m_image; }
  // Multi-line description of the header, switch, registers of interest, counters and the
  // state of the link.
  std::string Describe() const;

 private:
  bool Map(const std::string& path, bool create);
  void* m_base = nullptr;
  size_t m_bytes = 0;
  intptr_t m_handle = -1;  // carries the mapping's use lock
  wire::DeviceImage m_image;
  int m_error = 0;
  std::string m_problem;  // what Adopt found, when more than m_error says
};

}  // namespace sim
