/*
 * Converts between the platform layer's UTF-8 and the system's UTF-16 with two calls each: one
 * asks for the size, the second converts into a buffer of that size; also rewrites backslashes as
 * '/'.
 */
#include "support/platform/win32/system.h"

#include <windows.h>

#include <cerrno>

#include "support/platform/error.h"

namespace platform::win32 {

bool Widen(std::string_view text, std::wstring& out) {
  out.clear();
  if (text.empty()) return true;
  // An embedded NUL would cut the text short in Win32 calls, and lengths above INT_MAX cannot be
  // passed as int.
  if (text.find('\0') != std::string_view::npos || text.size() > 0x7FFFFFFF) {
    SetLastErrno(EINVAL);
    return false;
  }
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (n <= 0) {
    SetLastErrno(EINVAL);
    return false;
  }
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), n);
  return true;
}

std::string Narrow(std::wstring_view text) {
  // Empty input and failed conversions both give an empty string, and no error is recorded.
  if (text.empty() || text.size() > 0x7FFFFFFF) return std::string();
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::string ForwardSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace platform::win32
