// Board devices, shaped like the Windows device calls the board libraries make. A device path
// "\\.\NAME" names the virtual board device file <runtime dir>/dev/NAME; the driver behind the
// calls is the device emulation of support/wire/device_image.h, run in the calling process on
// the shared mapping of that file. On Windows the path reaches the board's real driver, and the
// virtual device only when VEXA_VIRTUAL_DEVICE=1 is set (support/README.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Opaque handle of an open device; kInvalidDevice (all bits set) when none.
using DeviceHandle = uintptr_t;
inline constexpr DeviceHandle kInvalidDevice = ~DeviceHandle(0);

// Opens the device "\\.\NAME" for reading and writing. Returns kInvalidDevice and sets the last
// error (errno) when the path has another form, the file is missing (ENOENT), is a symbolic
// link (ELOOP), is not a regular file of a device's size (EINVAL) or is not a device (ENODEV).
// The handle holds the file's use lock (below) until it is closed.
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
bool DeviceIoControl(DeviceHandle handle, uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize,
                     uint32_t* returned);

// Device files, for the tools that make and inspect virtual boards.

// <runtime dir>/dev/NAME for a plain NAME (no '/', on Windows no '\' or ':' either, not "." or
// "..", shorter than 256 bytes); false otherwise, and false when the dev folder is refused (see
// DeviceDir in runtime_dir.h).
bool DeviceFilePath(const char* name, std::string* path);
// Creates <runtime dir>/dev (mode 0700) when missing and checks it like the runtime dir.
bool MakeDeviceDir();

// A device file is never opened through a symbolic link, nor opened when it is not a regular
// file, and never truncated once it exists. Every mapping holds a shared use lock on the file
// (released by the system when the process ends, also when it is killed), so a file can be
// removed only while nobody maps it.
struct DeviceFileMapping {
  void* base = nullptr;
  size_t bytes = 0;
  intptr_t handle = -1;  // the open file (descriptor or HANDLE), kept: it carries the use lock
};
// Maps a device file shared, read-write. With create, makes a new file of `bytes` zero bytes
// (mode 0600; EEXIST when the path exists in any form). Without create, the file must be a
// regular file of at least `bytes` bytes. On failure returns false with errno in *error:
// ELOOP for a symbolic link, EINVAL for a file that is not regular or too short.
bool MapDeviceFile(const char* path, size_t bytes, bool create, DeviceFileMapping* mapping, int* error);
void UnmapDeviceFile(DeviceFileMapping* mapping);
// Removes the device file at path unless some process maps it (EBUSY). A symbolic link (ELOOP)
// or a file that is not regular (EINVAL) is left alone. False with errno in *error.
bool RemoveDeviceFile(const char* path, int* error);

}  // namespace platform
