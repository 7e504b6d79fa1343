/*
 * Finds and loads shared libraries by bare name. The search covers this library's own folder, the
 * program's folder and the given folders under it, trying each file name the wire helper gives and
 * matching letter case loosely. If nothing is found there, the first file name is left to the
 * system loader's own search. Failures record a message in a per-thread fixed buffer, read back by
 * LastLoadError, and set an errno through SetLastErrno.
 */
#include "support/platform/dynlib.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/platform/error.h"
#include "support/wire/ascii.h"
#include "support/wire/library_name.h"

namespace platform {

namespace {

// Fixed buffers: a thread_local with a destructor would pin the library that links this code
// in memory (dlclose could no longer unload it).
thread_local char t_loadError[512];

// snprintf cuts a longer message to 511 characters and always ends it with a NUL.
void SetLoadError(const std::string& text) { std::snprintf(t_loadError, sizeof t_loadError, "%s", text.c_str()); }

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  // Examples: "/usr/lib/x.so" gives "/usr/lib", "/x.so" gives "/", and a name without a slash
  // gives an empty string.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string OwnDir() {
  Dl_info info{};
  // dladdr on the address of a function in this code reports the file of the object that contains
  // it.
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
  // readlink writes no NUL, so the string is built from the n bytes it returns. A failure or an
  // empty result gives an empty folder.
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return std::string();
  return DirOf(std::string(buf.data(), static_cast<size_t>(n)));
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The regular file of `dir` named `file`, compared without regard to ASCII letter case (as the
// home platform finds files); an entry spelt exactly so wins. Empty when there is none.
std::string FindIgnoringCase(const std::string& dir, const std::string& file) {
  const std::string exact = dir + "/" + file;
  // The exact spelling is tried first, so the directory is scanned only when that file is absent.
  if (IsRegularFile(exact)) return exact;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return std::string();
  std::string found;
  // The first case-insensitive match in readdir order wins, so with several such spellings the
  // choice follows the directory's order.
  while (const dirent* entry = readdir(d)) {
    if (wire::EqualIgnoringCase(entry->d_name, file) && IsRegularFile(dir + "/" + entry->d_name)) {
      found = dir + "/" + entry->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// The folders a colon-separated list names, empty entries left out.
void AddFolderList(const std::string& list, std::vector<std::string>* dirs) {
  size_t start = 0;
  // Scanning up to start == size lets a trailing ':' produce one last empty entry, which is then
  // dropped. Example: "a::b:" yields a and b.
  while (start <= list.size()) {
    const size_t end = list.find(':', start);
    const std::string d = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!d.empty()) dirs->push_back(d);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// The folders of one ld.so.conf file: its lines that start with '/', up to a blank or '#'.
void AddConfFolders(const std::string& conf, std::vector<std::string>* dirs) {
  // A conf file that cannot be opened adds nothing, because its first getline simply fails.
  std::ifstream in(conf);
  std::string line;
  // Only lines starting with '/' count, so include lines and comments are skipped. Example:
  // "/opt/lib # x" yields "/opt/lib".
  while (std::getline(in, line))
    if (!line.empty() && line[0] == '/') dirs->push_back(line.substr(0, line.find_first_of(" \t#")));
}

void* Load(const std::string& path) {
  // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than at
  // first use. RTLD_LOCAL keeps the library's symbols out of later lookups.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    SetLoadError(why != nullptr ? why : ("cannot load " + path));
    // ENOEXEC marks a file that exists but would not load, as opposed to ENOENT for a library that
    // was not found.
    SetLastErrno(ENOEXEC);
  }
  return handle;
}

}  // namespace

std::string FindLibraryFile(const char* name, const std::vector<std::string>& folders) {
  if (name == nullptr || !wire::IsBareLibraryName(name)) return std::string();
  const auto files = wire::LibraryFileNames(name);
  // Folders are tried in order, and each folder tries every file name before the next folder, so
  // an earlier folder wins.
  for (const std::string& dir : folders) {
    if (dir.empty()) continue;
    for (const std::string& file : files) {
      std::string path = FindIgnoringCase(dir, file);
      if (!path.empty()) return path;
    }
  }
  return std::string();
}

std::vector<std::string> LoaderFolders() {
  std::vector<std::string> dirs;
  // The order is LD_LIBRARY_PATH entries, then ld.so.conf and its .conf files, then fixed system
  // folders. Include lines inside conf files are not followed.
  if (const char* env = std::getenv("LD_LIBRARY_PATH")) AddFolderList(env, &dirs);
  std::vector<std::string> confs = {"/etc/ld.so.conf"};
  if (DIR* d = opendir("/etc/ld.so.conf.d")) {
    while (const dirent* entry = readdir(d)) {
      const std::string file = entry->d_name;
      // Requiring more than five characters skips a file named just ".conf".
      if (file.size() > 5 && file.compare(file.size() - 5, 5, ".conf") == 0)
        confs.push_back("/etc/ld.so.conf.d/" + file);
    }
    closedir(d);
  }
  for (const std::string& conf : confs) AddConfFolders(conf, &dirs);
  for (const char* d : {"/lib", "/usr/lib", "/lib64", "/usr/lib64", "/usr/local/lib", "/lib/x86_64-linux-gnu",
                        "/usr/lib/x86_64-linux-gnu", "/lib/aarch64-linux-gnu", "/usr/lib/aarch64-linux-gnu"})
    dirs.push_back(d);
  return dirs;
}

void* LoadLibraryByName(const char* name, const std::vector<std::string>& programRelativeFolders) {
  // Clearing the buffer first keeps a message from an earlier call from being read as this one's.
  t_loadError[0] = '\0';
  if (name == nullptr || !wire::IsBareLibraryName(name)) {
    SetLoadError("library name must be a bare name");
    SetLastErrno(EINVAL);
    return nullptr;
  }
  const std::string exeDir = ExeDir();
  std::vector<std::string> dirs = {OwnDir(), exeDir};
  // When the library is the program itself, both folders are equal and are searched once.
  if (dirs[1] == dirs[0]) dirs.pop_back();
  // Program-relative folders are joined to the program's folder, so they are skipped when /proc
  // gives none.
  if (!exeDir.empty())
    for (const std::string& folder : programRelativeFolders) dirs.push_back(exeDir + "/" + folder);
  const std::string path = FindLibraryFile(name, dirs);
  if (!path.empty()) return Load(path);  // found: its load error is the answer
  const auto files = wire::LibraryFileNames(name);
  // Passing a name without a slash lets dlopen apply the system loader's own search path.
  void* handle = dlopen(files[0].c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    SetLoadError(std::string("cannot find ") + files[0] + " or " + files[1] +
                 (why != nullptr ? std::string(": ") + why : ""));
    SetLastErrno(ENOENT);
  }
  return handle;
}

void* GetProcAddress(void* library, const char* symbol) {
  if (library == nullptr || symbol == nullptr) {
    SetLastErrno(EINVAL);
    return nullptr;
  }
  // This call discards any pending error, so the dlerror after dlsym reports only this lookup.
  dlerror();
  void* address = dlsym(library, symbol);
  if (address == nullptr) {
    const char* why = dlerror();
    SetLoadError(why != nullptr ? why : std::string("no symbol ") + symbol);
    SetLastErrno(ENOENT);
  }
  return address;
}

void FreeLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

void* LoadedLibrary(const std::string& path) {
  t_loadError[0] = '\0';
  // RTLD_NOLOAD returns a handle only for a library already loaded, and that handle counts as a
  // further reference to it.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (handle == nullptr) SetLoadError(path + " is not loaded");
  return handle;
}

std::string LibraryFolderOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::string();
  return DirOf(info.dli_fname);
}

const char* LastLoadError() { return t_loadError; }

}  // namespace platform
