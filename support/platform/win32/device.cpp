// Board devices on Windows. A device path "\\.\NAME" reaches the board's driver through
// CreateFile, positioned ReadFile/WriteFile and DeviceIoControl. With VEXA_VIRTUAL_DEVICE=1 in
// the environment it names the virtual board device file <runtime dir>/dev/NAME instead, run
// by the device emulation of the wire contract (support/wire/device_image.h) as on Linux. The
// choice is explicit and whole: a process never falls back from one kind to the other.
//
// A device file's use lock is its sharing mode: every mapping keeps the file open without
// FILE_SHARE_DELETE, so Windows refuses its removal (a sharing violation, EBUSY) until the last
// mapping closes, also when a process is killed.
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "support/platform/detail/device.h"
#include "support/platform/environment.h"
#include "support/platform/win32/system.h"
#include "support/platform/win32/system_error.h"

namespace platform {
namespace {

using detail::DeviceFail;

// VEXA_VIRTUAL_DEVICE: "1" virtual devices, unset, empty or "0" real drivers. Any other value is
// refused (EINVAL) rather than guessed at.
bool VirtualDevicesChosen(bool* chosen) {
  const char* value = EnvironmentValue("VEXA_VIRTUAL_DEVICE");
  if (value == nullptr || std::strcmp(value, "0") == 0) {
    *chosen = false;
    return true;
  }
  if (std::strcmp(value, "1") == 0) {
    *chosen = true;
    return true;
  }
  return DeviceFail(EINVAL);
}

// What stands at path: 0 for a regular file, else the error a device file operation reports
// (ENOENT missing, ELOOP a symbolic link or junction, EINVAL a folder or another kind of file).
int Examine(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return win32::ErrnoOf(GetLastError());
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return ELOOP;
  if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return EINVAL;
  return 0;
}

// Opens a device file: shared for reading and writing, never for deletion (the use lock), and
// never through a reparse point. With create, only a new file (EEXIST when anything is there).
HANDLE OpenDeviceFile(const std::wstring& path, bool create, int* error) {
  if (!create) {
    *error = Examine(path);
    if (*error != 0) return INVALID_HANDLE_VALUE;
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            create ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = win32::ErrnoOf(GetLastError());
    return INVALID_HANDLE_VALUE;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info))
    *error = win32::ErrnoOf(GetLastError());
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    *error = ELOOP;
  else if (GetFileType(file) != FILE_TYPE_DISK)
    *error = EINVAL;
  if (*error != 0) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool FileSize(HANDLE file, uint64_t* size) {
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(file, &bytes)) return false;
  *size = static_cast<uint64_t>(bytes.QuadPart);
  return true;
}

bool SetSize(HANDLE file, size_t bytes) {
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(bytes);
  return SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// A transfer the driver is asked for: counts and offsets that fit its 32-bit length and are
// not negative. The driver judges the rest (the board's link memory).
bool ValidTransfer(int64_t bytes, int64_t byteOffset) {
  return bytes >= 0 && byteOffset >= 0 && bytes <= static_cast<int64_t>(MAXDWORD);
}

OVERLAPPED At(int64_t byteOffset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(byteOffset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(byteOffset) >> 32);
  return at;
}

// A real board's driver, reached with positioned ReadFile/WriteFile and DeviceIoControl.
class DriverDevice final : public detail::Device {
 public:
  explicit DriverDevice(HANDLE driver) : m_driver(driver) {}

  bool Close() override { return CloseHandle(m_driver) || win32::FailFromSystem(); }

  unsigned Value() const override { return static_cast<unsigned>(reinterpret_cast<intptr_t>(m_driver)); }

  bool Read(void* buffer, int64_t bytes, int64_t byteOffset) override {
    if (!ValidTransfer(bytes, byteOffset) || (buffer == nullptr && bytes != 0)) return DeviceFail(EINVAL);
    OVERLAPPED at = At(byteOffset);
    DWORD moved = 0;
    if (!ReadFile(m_driver, buffer, static_cast<DWORD>(bytes), &moved, &at)) return win32::FailFromSystem();
    return moved == static_cast<DWORD>(bytes) || DeviceFail(EIO);
  }

  bool Write(const void* buffer, int64_t bytes, int64_t byteOffset) override {
    if (!ValidTransfer(bytes, byteOffset) || (buffer == nullptr && bytes != 0)) return DeviceFail(EINVAL);
    OVERLAPPED at = At(byteOffset);
    DWORD moved = 0;
    if (!WriteFile(m_driver, buffer, static_cast<DWORD>(bytes), &moved, &at)) return win32::FailFromSystem();
    return moved == static_cast<DWORD>(bytes) || DeviceFail(EIO);
  }

  bool Control(uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned) override {
    DWORD answered = 0;
    const bool ok = ::DeviceIoControl(m_driver, code, in, inSize, out, outSize, &answered, nullptr) != 0;
    if (returned) *returned = answered;
    return ok || win32::FailFromSystem();
  }

 private:
  HANDLE m_driver;
};

detail::Device* OpenDriver(const char* path) {
  std::wstring wide;
  if (!win32::Widen(path, wide)) return nullptr;
  HANDLE driver = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (driver == INVALID_HANDLE_VALUE) {
    win32::FailFromSystem();
    return nullptr;
  }
  return new DriverDevice(driver);
}

}  // namespace

bool MapDeviceFile(const char* path, size_t bytes, bool create, DeviceFileMapping* mapping, int* error) {
  auto fail = [&](int e) {
    if (error) *error = e;
    return DeviceFail(e);
  };
  std::wstring wide;
  if (!path || !mapping || bytes == 0 || !win32::Widen(path, wide)) return fail(EINVAL);
  int e = 0;
  HANDLE file = OpenDeviceFile(wide, create, &e);
  if (file == INVALID_HANDLE_VALUE) return fail(e);
  uint64_t size = 0;
  if (create && !SetSize(file, bytes)) {
    e = win32::ErrnoOf(GetLastError());
    CloseHandle(file);
    DeleteFileW(wide.c_str());
    return fail(e);
  }
  if (!FileSize(file, &size) || size < bytes) {
    CloseHandle(file);
    return fail(EINVAL);
  }
  const uint64_t length = bytes;
  HANDLE section = CreateFileMappingW(file, nullptr, PAGE_READWRITE, static_cast<DWORD>(length >> 32),
                                      static_cast<DWORD>(length), nullptr);
  void* base = section ? MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, bytes) : nullptr;
  if (base == nullptr) {
    e = win32::ErrnoOf(GetLastError());
    if (section) CloseHandle(section);
    CloseHandle(file);
    return fail(e);
  }
  CloseHandle(section);  // the view keeps the section alive
  mapping->base = base;
  mapping->bytes = bytes;
  mapping->handle = reinterpret_cast<intptr_t>(file);
  if (error) *error = 0;
  return true;
}

void UnmapDeviceFile(DeviceFileMapping* mapping) {
  if (!mapping) return;
  if (mapping->base) UnmapViewOfFile(mapping->base);
  if (mapping->handle != -1) CloseHandle(reinterpret_cast<HANDLE>(mapping->handle));
  *mapping = DeviceFileMapping();
}

bool RemoveDeviceFile(const char* path, int* error) {
  auto fail = [&](int e) {
    if (error) *error = e;
    return DeviceFail(e);
  };
  std::wstring wide;
  if (!path || !win32::Widen(path, wide)) return fail(EINVAL);
  const int e = Examine(wide);
  if (e != 0) return fail(e);
  // Refused with a sharing violation while any mapping has the file open.
  if (!DeleteFileW(wide.c_str())) return fail(win32::ErrnoOf(GetLastError()));
  if (error) *error = 0;
  return true;
}

namespace detail {

Device* OpenDevice(const char* path, const char* name) {
  bool virtualDevices = false;
  if (!VirtualDevicesChosen(&virtualDevices)) return nullptr;
  return virtualDevices ? OpenVirtualDevice(name) : OpenDriver(path);
}

bool CloseDeviceFile(intptr_t handle) { return CloseHandle(reinterpret_cast<HANDLE>(handle)) || win32::FailFromSystem(); }

// ':' would name a drive or a file's stream.
const char* NotInDeviceNames() { return "/\\:"; }

}  // namespace detail

}  // namespace platform
