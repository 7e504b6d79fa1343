// The system calls file.cpp builds on (internal): each half implements them on its own handles.
// Every one sets LastErrno when it fails; none is called with kNoFileHandle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/platform/file.h"

namespace platform::detail {

// Opens a regular file as File::Open describes; kNoFileHandle on failure.
FileHandle OpenFileHandle(const char* path, Disposition disposition);
void CloseFileHandle(FileHandle handle);
bool SeekFileEnd(FileHandle handle);
// All `count` bytes unless the end of the file stops them: the bytes moved, or -1.
int64_t ReadFrom(FileHandle handle, void* buffer, size_t count);
int64_t WriteTo(FileHandle handle, const void* buffer, size_t count);
// The same at an absolute offset, leaving the position alone.
int64_t ReadAt(FileHandle handle, void* buffer, size_t count, uint64_t offset);
int64_t WriteAt(FileHandle handle, const void* buffer, size_t count, uint64_t offset);
int64_t FileSize(FileHandle handle);
int FilePermissions(FileHandle handle);
// Removes a file name that is not empty.
bool RemoveFileName(const char* path);

// A number that differs between processes and between calls close in time, the seed of
// TemporaryName, and the characters a temporary name is made of (letters of one case only
// where the system ignores case).
uint64_t TemporarySeed();
std::string_view TemporaryNameChars();

// "<path>.new~XXXXXXXX", eight characters unique enough that an exclusive create rarely has to
// try another name.
std::string TemporaryName(const std::string& path);

// A failure of ReplaceFile: the errno-style `code` kept as LastErrno and spelled out in `error`
// as "<path>: <step> (<system error text>)". Returns false.
bool ReplaceFailed(std::string* error, const std::string& path, const char* step, int code);

}  // namespace platform::detail
