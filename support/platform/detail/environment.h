// The system call environment.cpp builds on (internal).
#pragma once

namespace platform::detail {

// Sets the variable `name` (not null) to `value`, or removes it when value is null; false when
// the system refuses.
bool ChangeEnvironment(const char* name, const char* value);

}  // namespace platform::detail
