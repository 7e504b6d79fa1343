#include "support/platform/environment.h"

#include <cstdlib>

namespace platform {

const char* EnvironmentValue(const char* name) {
  if (name == nullptr) return nullptr;
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

bool SetEnvironmentValue(const char* name, const char* value) {
  if (name == nullptr) return false;
  return (value != nullptr && value[0] != '\0' ? setenv(name, value, 1) : unsetenv(name)) == 0;
}

}  // namespace platform
