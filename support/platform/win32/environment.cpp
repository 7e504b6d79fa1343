#include <cstdio>
#include <cstdlib>

#include "support/platform/detail/environment.h"

namespace platform::detail {

// Changes the C runtime's copy, the one EnvironmentValue reads ("NAME=" removes the variable).
bool ChangeEnvironment(const char* name, const char* value) {
  char entry[1024];
  const int n = std::snprintf(entry, sizeof entry, "%s=%s", name, value != nullptr ? value : "");
  return n > 0 && static_cast<size_t>(n) < sizeof entry && _putenv(entry) == 0;
}

}  // namespace platform::detail
