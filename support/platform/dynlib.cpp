#include "support/platform/dynlib.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/platform/error.h"

namespace platform {

namespace {

// Fixed buffers: a thread_local with a destructor would pin the library that links this code
// in memory (dlclose could no longer unload it).
thread_local char t_loadError[512];

void SetLoadError(const std::string& text) { std::snprintf(t_loadError, sizeof t_loadError, "%s", text.c_str()); }

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string OwnDir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnDir), &info) == 0 || info.dli_fname == nullptr) return std::string();
  std::string file = info.dli_fname;
  if (file.empty() || file[0] != '/') {
    // The main program reports its name as given on the command line; use /proc instead.
    return std::string();
  }
  return DirOf(file);
}

std::string ExeDir() {
  std::vector<char> buf(4096);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return std::string();
  return DirOf(std::string(buf.data(), static_cast<size_t>(n)));
}

// The entry of `dir` named `file`, compared without regard to ASCII letter case (as the home
// platform finds files); an entry spelt exactly so wins. Empty when there is none.
std::string FindIgnoringCase(const std::string& dir, const std::string& file) {
  const std::string exact = dir + "/" + file;
  if (access(exact.c_str(), F_OK) == 0) return exact;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return std::string();
  std::string found;
  while (const dirent* entry = readdir(d)) {
    if (strcasecmp(entry->d_name, file.c_str()) == 0) {
      found = dir + "/" + entry->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

void* Load(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    SetLoadError(why != nullptr ? why : ("cannot load " + path));
    SetLastError(ENOEXEC);
  }
  return handle;
}

}  // namespace

void* LoadLibraryByName(const char* name) {
  t_loadError[0] = '\0';
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr) {
    SetLoadError("library name must be a bare name");
    SetLastError(EINVAL);
    return nullptr;
  }
  std::string bare = name;
  if (bare.size() > 4 && strcasecmp(bare.c_str() + bare.size() - 4, ".dll") == 0) bare.resize(bare.size() - 4);
  const std::string files[] = {"lib" + bare + ".so", bare + ".so"};
  std::string dirs[] = {OwnDir(), ExeDir()};
  for (size_t d = 0; d < 2; ++d) {
    if (dirs[d].empty() || (d == 1 && dirs[1] == dirs[0])) continue;
    for (const auto& file : files) {
      const std::string path = FindIgnoringCase(dirs[d], file);
      if (!path.empty()) return Load(path);  // found: its load error is the answer
    }
  }
  void* handle = dlopen(files[0].c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    SetLoadError(std::string("cannot find ") + files[0] + " or " + files[1] + (why != nullptr ? std::string(": ") + why : ""));
    SetLastError(ENOENT);
  }
  return handle;
}

void* GetProcAddress(void* library, const char* symbol) {
  if (library == nullptr || symbol == nullptr) {
    SetLastError(EINVAL);
    return nullptr;
  }
  dlerror();
  void* address = dlsym(library, symbol);
  if (address == nullptr) {
    const char* why = dlerror();
    SetLoadError(why != nullptr ? why : std::string("no symbol ") + symbol);
    SetLastError(ENOENT);
  }
  return address;
}

void FreeLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

const char* LastLoadError() { return t_loadError; }

}  // namespace platform
