// The runtime folder on Windows: $VEXA_RUNTIME_DIR when set, otherwise "vexa" in the user's
// temporary folder (GetTempPath: %LOCALAPPDATA%\Temp, which only its user and the system may
// enter). Paths are UTF-8 with '/' between names, as everywhere in the platform layer. Named
// objects are kernel objects here, so obj\ holds nothing of theirs; dev\ holds the virtual board
// devices, lock\ the profile writers' locks.
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "support/platform/detail/runtime_dir.h"
#include "support/platform/win32/system.h"
#include "support/platform/win32/system_error.h"

namespace platform::detail {

namespace {

// True when dir is a directory. A reparse point (a symbolic link or junction) is followed only
// when followLink is set: only an explicit choice may point elsewhere.
bool Acceptable(const std::string& dir, bool followLink, Verdict* v) {
  std::wstring wide;
  if (!win32::Widen(dir, wide)) return Reject(v, EINVAL, "not a UTF-8 path");
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const int e = win32::ErrnoOf(GetLastError());
    std::snprintf(v->why, sizeof v->why, "cannot examine it (error %d)", e);
    v->error = e;
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !followLink)
    return Reject(v, ELOOP, "a symbolic link or junction");
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Reject(v, ENOTDIR, "not a directory");
  return true;
}

// "C:/" keeps its slash.
std::string WithoutTrailingSeparators(std::string dir) {
  while (dir.size() > 3 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::string FolderPath(const char* value) { return WithoutTrailingSeparators(win32::ForwardSlashes(value)); }

bool MadeAcceptable(const std::string& dir, bool followLink, Verdict* v) {
  std::wstring wide;
  if (!win32::Widen(dir, wide)) return Reject(v, EINVAL, "not a UTF-8 path");
  if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    const int e = win32::ErrnoOf(GetLastError());
    std::snprintf(v->why, sizeof v->why, "cannot create it (error %d)", e);
    v->error = e;
    return false;
  }
  return Acceptable(dir, followLink, v);
}

bool DefaultRuntimeDir(std::string& out) {
  Verdict v;
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) {
    Reject(&v, n == 0 ? win32::ErrnoOf(GetLastError()) : ENAMETOOLONG, "no temporary folder");
    return Refuse("%TEMP%/vexa", v, "");
  }
  const std::string dir = WithoutTrailingSeparators(win32::ForwardSlashes(win32::Narrow(temp))) + "/vexa";
  if (!MadeAcceptable(dir, false, &v)) return Refuse(dir, v, "");
  out = dir;
  return true;
}

std::string_view PathSeparators() { return "/\\"; }

}  // namespace platform::detail
