#include "support/platform/environment.h"

#include <cstdlib>

#include "support/platform/detail/environment.h"

namespace platform {

// The C runtime's copy of the environment: on Windows in the process's code page (names and
// values the project sets are ASCII).
const char* EnvironmentValue(const char* name) {
  if (name == nullptr) return nullptr;
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

bool SetEnvironmentValue(const char* name, const char* value) {
  if (name == nullptr) return false;
  return detail::ChangeEnvironment(name, value != nullptr && value[0] != '\0' ? value : nullptr);
}

}  // namespace platform
