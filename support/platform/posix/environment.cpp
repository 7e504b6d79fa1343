/*
 * Sets a variable with setenv, overwriting any existing value, or removes it when value is null.
 */
#include <cstdlib>

#include "support/platform/detail/environment.h"

namespace platform::detail {

bool ChangeEnvironment(const char* name, const char* value) {
  return (value != nullptr ? setenv(name, value, 1) : unsetenv(name)) == 0;
}

}  // namespace platform::detail
