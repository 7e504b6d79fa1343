#include "support/platform/detail/file.h"

#include <windows.h>
#undef ReplaceFile

#include <cerrno>

#include "support/platform/error.h"
#include "support/platform/win32/system.h"
#include "support/platform/win32/system_error.h"

namespace platform {

namespace {

HANDLE AsHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Largest piece one ReadFile or WriteFile call moves.
constexpr size_t kMaxPiece = 1u << 30;

// Moves `count` bytes by calls of step(done, piece, &moved) until all are moved, a step moves
// nothing (the end of a file) or fails. The bytes moved, or -1 with LastErrno set.
template <class Step>
int64_t Transfer(size_t count, Step step) {
  size_t done = 0;
  while (done < count) {
    const DWORD piece = static_cast<DWORD>(count - done < kMaxPiece ? count - done : kMaxPiece);
    DWORD moved = 0;
    if (!step(done, piece, &moved)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      win32::FailFromSystem();
      return -1;
    }
    if (moved == 0) break;
    done += moved;
  }
  return static_cast<int64_t>(done);
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// ReadFile and WriteFile at an offset move a synchronous handle's position: put it back.
template <class Step>
int64_t AtOffset(FileHandle handle, size_t count, Step step) {
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(AsHandle(handle), LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    win32::FailFromSystem();
    return -1;
  }
  const int64_t moved = Transfer(count, step);
  SetFilePointerEx(AsHandle(handle), position, nullptr, FILE_BEGIN);
  return moved;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

namespace detail {

FileHandle OpenFileHandle(const char* path, Disposition disposition) {
  std::wstring wide;
  if (!win32::Widen(path, wide)) return kNoFileHandle;
  DWORD access = GENERIC_WRITE;
  DWORD creation = OPEN_EXISTING;
  switch (disposition) {
    case Disposition::kCreateAlways:
      creation = CREATE_ALWAYS;
      break;
    case Disposition::kOpenAlways:
      creation = OPEN_ALWAYS;
      break;
    case Disposition::kOpenExisting:
      break;
    case Disposition::kReadOnly:
      access = GENERIC_READ;
      break;
  }
  // Others may read, write, rename and remove the file meanwhile, as on Linux.
  HANDLE file = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    SetLastErrno(IsFolder(wide) ? kNotRegularFile : win32::ErrnoOf(error));
    return kNoFileHandle;
  }
  // A device, pipe or console opened by its name is not a regular file.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    SetLastErrno(kNotRegularFile);
    return kNoFileHandle;
  }
  return reinterpret_cast<FileHandle>(file);
}

void CloseFileHandle(FileHandle handle) { CloseHandle(AsHandle(handle)); }

bool SeekFileEnd(FileHandle handle) {
  return SetFilePointerEx(AsHandle(handle), LARGE_INTEGER{}, nullptr, FILE_END) || win32::FailFromSystem();
}

int64_t ReadFrom(FileHandle handle, void* buffer, size_t count) {
  char* bytes = static_cast<char*>(buffer);
  return Transfer(count, [&](size_t done, DWORD piece, DWORD* moved) {
    return ReadFile(AsHandle(handle), bytes + done, piece, moved, nullptr) != 0;
  });
}

int64_t WriteTo(FileHandle handle, const void* buffer, size_t count) {
  const char* bytes = static_cast<const char*>(buffer);
  return Transfer(count, [&](size_t done, DWORD piece, DWORD* moved) {
    return WriteFile(AsHandle(handle), bytes + done, piece, moved, nullptr) != 0;
  });
}

int64_t ReadAt(FileHandle handle, void* buffer, size_t count, uint64_t offset) {
  char* bytes = static_cast<char*>(buffer);
  return AtOffset(handle, count, [&](size_t done, DWORD piece, DWORD* moved) {
    OVERLAPPED at = At(offset + done);
    return ReadFile(AsHandle(handle), bytes + done, piece, moved, &at) != 0;
  });
}

int64_t WriteAt(FileHandle handle, const void* buffer, size_t count, uint64_t offset) {
  const char* bytes = static_cast<const char*>(buffer);
  return AtOffset(handle, count, [&](size_t done, DWORD piece, DWORD* moved) {
    OVERLAPPED at = At(offset + done);
    return WriteFile(AsHandle(handle), bytes + done, piece, moved, &at) != 0;
  });
}

int64_t FileSize(FileHandle handle) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(AsHandle(handle), &size)) {
    win32::FailFromSystem();
    return -1;
  }
  return static_cast<int64_t>(size.QuadPart);
}

// Windows keeps no mode bits: a read-only file reads as 0444, any other as 0666.
int FilePermissions(FileHandle handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(AsHandle(handle), &info)) {
    win32::FailFromSystem();
    return -1;
  }
  return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
}

bool RemoveFileName(const char* path) {
  std::wstring wide;
  if (!win32::Widen(path, wide)) return false;
  return DeleteFileW(wide.c_str()) || win32::FailFromSystem();
}

uint64_t TemporarySeed() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^ static_cast<uint64_t>(now.QuadPart);
}

// File names are compared without case here: letters of one case only.
std::string_view TemporaryNameChars() { return "0123456789abcdefghijklmnopqrstuvwxyz"; }

}  // namespace detail

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  // "C:/x" is in "C:/", "/x" in "/".
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

// The new contents go to a temporary file beside the old one, are flushed to disk, and replace
// it in one rename (MoveFileEx with write-through: the rename is on disk when it returns).
// The folder needs no sync of its own on Windows. A read-only file is not replaced (the system
// refuses the rename; the file stays as it was).
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error) {
  using detail::ReplaceFailed;
  std::wstring widePath;
  if (path.empty() || path.back() == '/' || path.back() == '\\' || !win32::Widen(path, widePath))
    return ReplaceFailed(error, path, "not a file name", EINVAL);
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
    win32::Widen(detail::TemporaryName(path), temp);
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt == 100))
      return ReplaceFailed(error, path, "cannot create a temporary file beside it", win32::ErrnoOf(GetLastError()));
  }
  const char* step = nullptr;
  const int64_t written = detail::WriteTo(reinterpret_cast<FileHandle>(file), bytes.data(), bytes.size());
  int code = 0;
  if (written != static_cast<int64_t>(bytes.size())) {
    step = "cannot write";
    code = written < 0 ? LastErrno() : EIO;
  } else if (!FlushFileBuffers(file)) {
    step = "cannot write to disk";
    code = win32::ErrnoOf(GetLastError());
  }
  CloseHandle(file);
  if (!step && !MoveFileExW(temp.c_str(), widePath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    step = "cannot replace the file";
    code = win32::ErrnoOf(GetLastError());
  }
  if (step) {
    DeleteFileW(temp.c_str());
    return ReplaceFailed(error, path, step, code);
  }
  return true;
}

}  // namespace platform
