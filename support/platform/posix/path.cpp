/*
 * Makes a path absolute by text alone, reading nothing from the file system but the working
 * directory. A relative name is joined to the current directory, then empty and '.' components are
 * dropped and each '..' removes the component before it, so symbolic links are never resolved.
 */
#include "support/platform/path.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "support/platform/error.h"

namespace platform {

bool GetFullPathName(const char* name, char* out, size_t outSize) {
  if (out != nullptr && outSize > 0) out[0] = '\0';
  if (name == nullptr || name[0] == '\0' || out == nullptr) {
    SetLastErrno(EINVAL);
    return false;
  }
  // Plain character buffers: the folding below is simple, and it keeps clear of a false
  // -Wrestrict alarm that GCC 12 raises on std::string appends at -O3.
  std::vector<char> joined;
  if (name[0] != '/') {
    std::vector<char> cwd(4096);
    // Starts at 4096 bytes and doubles on ERANGE. The size test runs before doubling, so the
    // largest buffer tried is 2 MiB.
    while (getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE || cwd.size() > (1u << 20)) {
        SetLastErrno(errno);
        return false;
      }
      cwd.resize(cwd.size() * 2);
    }
    joined.assign(cwd.data(), cwd.data() + std::strlen(cwd.data()));
    joined.push_back('/');
  }
  joined.insert(joined.end(), name, name + std::strlen(name));

  // Fold into `result`, remembering where each kept component starts.
  std::vector<char> result;
  std::vector<size_t> starts;
  size_t pos = 0;
  const size_t n = joined.size();
  // Using pos <= n lets the last component, which has no trailing '/', be handled too. For
  // example, "/a/./b/../c" keeps "/a", skips ".", adds "/b", drops it on "..", then adds "/c",
  // giving "/a/c".
  while (pos <= n) {
    size_t end = pos;
    while (end < n && joined[end] != '/') ++end;
    const size_t len = end - pos;
    if (len == 0 || (len == 1 && joined[pos] == '.')) {
    } else if (len == 2 && joined[pos] == '.' && joined[pos + 1] == '.') {
      // A '..' with nothing kept before it is dropped, so "/.." folds to "/".
      if (!starts.empty()) {
        result.resize(starts.back());
        starts.pop_back();
      }
    } else {
      starts.push_back(result.size());
      result.push_back('/');
      result.insert(result.end(), joined.begin() + static_cast<std::ptrdiff_t>(pos),
                    joined.begin() + static_cast<std::ptrdiff_t>(end));
    }
    pos = end + 1;
  }
  if (result.empty()) result.push_back('/');
  // The buffer must hold the text and its terminator; on failure out is left as the empty string
  // written at the start.
  if (result.size() + 1 > outSize) {
    SetLastErrno(ENAMETOOLONG);
    return false;
  }
  std::memcpy(out, result.data(), result.size());
  out[result.size()] = '\0';
  return true;
}

}  // namespace platform
