#include "support/platform/environment.h"

#include <cstdlib>

namespace platform {

// The C runtime's copy of the environment, in the process's code page (names and values the
// project sets are ASCII).
const char* EnvironmentValue(const char* name) {
  if (name == nullptr) return nullptr;
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace platform
