// Environment variables of the process.
#pragma once

namespace platform {

// The value of the variable `name`, or null when it is not set or empty.
const char* EnvironmentValue(const char* name);

}  // namespace platform
