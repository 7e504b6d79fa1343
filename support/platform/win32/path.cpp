/*
 * Resolves a UTF-8 path to its absolute form with GetFullPathNameW, growing a UTF-16 buffer until
 * the result fits, then copies it out as UTF-8 with '/' separators.
 */
#include "support/platform/path.h"

#include <windows.h>
#undef GetFullPathName

#include <cerrno>
#include <cstring>
#include <string>

#include "support/platform/error.h"
#include "support/platform/win32/system.h"
#include "support/platform/win32/system_error.h"

namespace platform {

bool GetFullPathName(const char* name, char* out, size_t outSize) {
  // Emptying out first means every later failure leaves the caller an empty string.
  if (out != nullptr && outSize > 0) out[0] = '\0';
  std::wstring wide;
  if (name == nullptr || name[0] == '\0' || out == nullptr) {
    SetLastErrno(EINVAL);
    return false;
  }
  if (!win32::Widen(name, wide)) return false;
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return win32::FailFromSystem();
    // A result that fits is reported without its NUL, so it is always below the buffer size.
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);  // n counts the NUL when the buffer was too small
  }
  const std::string result = win32::ForwardSlashes(win32::Narrow(full));
  if (result.size() + 1 > outSize) {
    SetLastErrno(ENAMETOOLONG);
    return false;
  }
  std::memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

}  // namespace platform
