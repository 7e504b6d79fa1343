// The identity of a folder: the same through every path to it (relative or absolute, through a
// linked folder or a bind mount), different for any two folders that exist at one time.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct FolderIdentity {
  uint64_t volume = 0;  // the file system it lives on
  uint64_t index = 0;   // the folder within that file system
};

// False (LastErrno set) when the folder is missing or cannot be examined.
bool IdentifyFolder(const std::string& folder, FolderIdentity* id);

}  // namespace platform
