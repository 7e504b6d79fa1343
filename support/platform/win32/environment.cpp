#include "support/platform/environment.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

// The C runtime's copy of the environment, in the process's code page (names and values the
// project sets are ASCII).
const char* EnvironmentValue(const char* name) {
  if (name == nullptr) return nullptr;
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Changes the C runtime's copy, the one EnvironmentValue reads ("NAME=" removes the variable).
bool SetEnvironmentValue(const char* name, const char* value) {
  if (name == nullptr) return false;
  char entry[1024];
  const int n = std::snprintf(entry, sizeof entry, "%s=%s", name, value != nullptr ? value : "");
  return n > 0 && static_cast<size_t>(n) < sizeof entry && _putenv(entry) == 0;
}

}  // namespace platform
