#include "support/platform/environment.h"

#include <cstdlib>

namespace platform {

const char* EnvironmentValue(const char* name) {
  if (name == nullptr) return nullptr;
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace platform
