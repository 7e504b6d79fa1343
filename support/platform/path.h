// Absolute path names, resolved lexically (the disk is not consulted).
#pragma once

#include <cstddef>

namespace platform {

// Windows: the system's GetFullPathName (drive-relative and UNC names as it resolves them),
// with '/' as the separator of the result.
// Writes the absolute form of `name` into out: relative names are taken from the current
// directory; empty, "." and ".." components are folded lexically ("/.." stays "/").
// False (out empty when outSize > 0) when name is null or empty, the current directory cannot
// be read, or the result with its NUL does not fit in outSize bytes.
bool GetFullPathName(const char* name, char* out, size_t outSize);

}  // namespace platform
