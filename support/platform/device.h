// Board devices, shaped like the Windows device calls the board libraries make. A device path
// "\\.\NAME" names the virtual board device file <runtime dir>/dev/NAME; the driver behind the
// calls is the device emulation of sim/device.h, run in the calling process on the shared
// mapping of that file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Opaque handle of an open device; kInvalidDevice (all bits set) when none.
using DeviceHandle = uintptr_t;
inline constexpr DeviceHandle kInvalidDevice = ~DeviceHandle(0);

// Opens the device "\\.\NAME" for reading and writing. Returns kInvalidDevice and sets the last
// error (errno) when the path has another form, the file is missing or is not a device.
DeviceHandle CreateDevice(const char* path);
// Closes the handle; false (EBADF) for an invalid handle.
bool CloseDevice(DeviceHandle handle);
// Small number that identifies an open handle in log lines (its descriptor), 0 for none.
unsigned DeviceHandleValue(DeviceHandle handle);

// Positioned transfers of the board's link memory: true when all bytes moved. Anything that
// does not lie wholly inside the link memory (negative offset or count, past the end) is
// refused: false, last error set, nothing moved.
bool ReadDevice(DeviceHandle handle, void* buffer, int64_t bytes, int64_t byteOffset);
bool WriteDevice(DeviceHandle handle, const void* buffer, int64_t bytes, int64_t byteOffset);

// The driver's control requests (board information, hardware reset, CFR and GNC access).
bool DeviceIoControl(DeviceHandle handle, uint32_t code, void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* returned);

// Device files, for the tools that make and inspect virtual boards.

// <runtime dir>/dev/NAME for a plain NAME (no '/', not "." or ".."); false otherwise.
bool DeviceFilePath(const char* name, std::string* path);
// Creates <runtime dir>/dev (mode 0700) when missing.
bool MakeDeviceDir();

struct DeviceFileMapping {
  void* base = nullptr;
  size_t bytes = 0;
};
// Maps a device file shared, read-write. With create, the file is made with `bytes` zero bytes
// (failing with EEXIST when it exists, unless replace). Without create, the file must hold at
// least `bytes` bytes. On failure returns false with errno in *error.
bool MapDeviceFile(const char* path, size_t bytes, bool create, bool replace, DeviceFileMapping* mapping,
                   int* error);
void UnmapDeviceFile(DeviceFileMapping* mapping);

}  // namespace platform
