/*
 * Identifies a folder by the device and inode numbers stat reports, following symbolic links, so
 * two paths to one folder give equal identities.
 */
#include "support/platform/folder_identity.h"

#include <sys/stat.h>

#include <cerrno>

#include "support/platform/error.h"

namespace platform {

bool IdentifyFolder(const std::string& folder, FolderIdentity* id) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) {
    SetLastErrno(errno);
    return false;
  }
  id->volume = static_cast<uint64_t>(st.st_dev);
  id->index = static_cast<uint64_t>(st.st_ino);
  return true;
}

}  // namespace platform
