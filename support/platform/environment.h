// Environment variables of the process.
#pragma once

namespace platform {

// The value of the variable `name`, or null when it is not set or empty.
const char* EnvironmentValue(const char* name);

// Sets the variable `name` to `value` for this process and the programs and libraries it loads
// afterwards; an empty or null value removes it. False when the system refuses.
bool SetEnvironmentValue(const char* name, const char* value);

}  // namespace platform
