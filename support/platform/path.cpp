/*
 * Builds an absolute path without touching the disk: a relative name is first prefixed with the
 * current directory and a slash, then the joined string is split at each '/', and the surviving
 * components are rejoined with single slashes.
 */
#include "support/platform/path.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/platform/error.h"

namespace platform {

bool GetFullPathName(const char* name, char* out, size_t outSize) {
  if (out != nullptr && outSize > 0) out[0] = '\0';
  if (name == nullptr || name[0] == '\0' || out == nullptr) {
    SetLastError(EINVAL);
    return false;
  }
  std::string joined;
  if (name[0] != '/') {
    std::vector<char> cwd(4096);
    // The buffer starts at 4096 bytes and doubles while getcwd reports ERANGE. Any other error, or
    // a need beyond 1 MiB, fails with that errno.
    while (getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE || cwd.size() > (1u << 20)) {
        SetLastError(errno);
        return false;
      }
      cwd.resize(cwd.size() * 2);
    }
    joined = cwd.data();
    joined += '/';
  }
  joined += name;

  std::vector<std::string_view> parts;
  const std::string_view all(joined);
  size_t pos = 0;
  while (pos <= all.size()) {
    size_t end = all.find('/', pos);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view part = all.substr(pos, end - pos);
    // Example: "/a//./b/../c" splits into "", "a", "", ".", "b", "..", "c". The empties and "."
    // are dropped, and ".." removes "b", which leaves a and c and gives "/a/c".
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      // A ".." with nothing kept pops nothing, so "/.." folds to "/".
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  std::string result;
  for (const auto& part : parts) {
    result += '/';
    result += part;
  }
  if (result.empty()) result = "/";
  // outSize must also hold the terminating NUL.
  if (result.size() + 1 > outSize) {
    SetLastError(ENAMETOOLONG);
    return false;
  }
  std::memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

}  // namespace platform
