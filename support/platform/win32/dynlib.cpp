/*
 * Loads Windows DLLs by bare name, looks up their symbols, and keeps a per-thread text of the last
 * failure that LastLoadError returns. LoadLibraryByName builds a folder list: the folder of the
 * module holding this code, then the program's folder, then the given folders under the program's
 * folder. It checks them with FindLibraryFile. A file found there is loaded with its dependencies
 * searched beside it; only when none is found does the system's default-folder search run.
 * Failures set both the error text and LastErrno, and paths are kept with forward slashes.
 */
#include "support/platform/dynlib.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/platform/error.h"
#include "support/platform/win32/system.h"
#include "support/wire/library_name.h"

namespace platform {

namespace {

// A fixed buffer, as in the POSIX backend: nothing with a destructor per thread.
thread_local char t_loadError[512];

// snprintf cuts text longer than 511 bytes and always ends the buffer with a NUL, so LastLoadError
// always returns a terminated string.
void SetLoadError(const std::string& text) { std::snprintf(t_loadError, sizeof t_loadError, "%s", text.c_str()); }

// The system's text of a system error, one line.
std::string SystemErrorText(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and writes its address through the cast
  // pointer; that buffer must go back through LocalFree.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // n counts wide characters; when the system has no message, the text is "system error " and the
  // decimal code.
  std::string out = n > 0 ? win32::Narrow(std::wstring_view(text, n)) : "system error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string DirOf(const std::string& path) {
  // Only '/' is searched because ModuleFile converts to forward slashes: "C:/app/x.dll" gives
  // "C:/app", and a name with no slash gives an empty folder.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ModuleFile(HMODULE module) {
  std::wstring name(MAX_PATH, L'\0');
  // A result equal to the buffer size means the name was cut, so the buffer doubles (260, 520,
  // ...) until the name fits; 0 is failure and gives an empty path.
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return std::string();
    if (n < name.size()) {
      name.resize(n);
      return win32::ForwardSlashes(win32::Narrow(name));
    }
    name.resize(name.size() * 2);
  }
}

HMODULE ModuleOf(const void* address) {
  HMODULE module = nullptr;
  // The handle is of the module containing address and takes no reference, so it needs no
  // FreeLibrary.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return nullptr;
  return module;
}

bool IsRegularFile(const std::string& path) {
  std::wstring wide;
  if (!win32::Widen(path, wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// <bare>.dll: the system finds file names regardless of letter case.
std::string DllFileName(const char* name) { return std::string(wire::StripDllSuffix(name)) + ".dll"; }

void* Load(const std::string& path) {
  std::wstring wide;
  if (!win32::Widen(path, wide)) {
    SetLoadError("cannot load " + path + ": not a valid name");
    return nullptr;
  }
  // The library's own dependencies are looked for beside it first.
  HMODULE module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // Whatever the system error, LastErrno becomes ENOEXEC; the system's own text goes into the load
  // error.
  if (module == nullptr) {
    const DWORD error = GetLastError();
    SetLoadError("cannot load " + path + ": " + SystemErrorText(error));
    SetLastErrno(ENOEXEC);
  }
  return module;
}

}  // namespace

std::string FindLibraryFile(const char* name, const std::vector<std::string>& folders) {
  // Returns "dir/<bare>.dll" for the first listed folder holding that file, skipping empty
  // folders, or an empty string.
  if (name == nullptr || !wire::IsBareLibraryName(name) || std::string_view(name).find('\\') != std::string_view::npos)
    return std::string();
  const std::string file = DllFileName(name);
  for (const std::string& dir : folders) {
    if (dir.empty()) continue;
    const std::string path = dir + "/" + file;
    if (IsRegularFile(path)) return path;
  }
  return std::string();
}

// The folders of PATH, then the system folder, as the system's search for a DLL goes on after
// the program's folder.
std::vector<std::string> LoaderFolders() {
  std::vector<std::string> dirs;
  if (const char* path = std::getenv("PATH")) {
    const std::string list = path;
    size_t start = 0;
    // "a;;b" yields "a" and "b": empty pieces are dropped, and the npos break ends the loop after
    // the last piece.
    while (start <= list.size()) {
      const size_t end = list.find(';', start);
      const std::string d = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!d.empty()) dirs.push_back(win32::ForwardSlashes(d));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  wchar_t system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  // The system folder goes first, ahead of PATH, and only when it fit; n of MAX_PATH or more means
  // the buffer was too small.
  if (n > 0 && n < MAX_PATH) dirs.insert(dirs.begin(), win32::ForwardSlashes(win32::Narrow(std::wstring_view(system, n))));
  return dirs;
}

void* LoadLibraryByName(const char* name, const std::vector<std::string>& programRelativeFolders) {
  // Cleared first, so a successful load leaves an empty error text.
  t_loadError[0] = '\0';
  if (name == nullptr || !wire::IsBareLibraryName(name) || std::string_view(name).find('\\') != std::string_view::npos) {
    SetLoadError("library name must be a bare name");
    SetLastErrno(EINVAL);
    return nullptr;
  }
  const std::string exeDir = DirOf(ModuleFile(nullptr));
  std::vector<std::string> dirs = {DirOf(ModuleFile(ModuleOf(reinterpret_cast<const void*>(&LoadLibraryByName)))),
                                   exeDir};
  // When this code is linked into the program itself, both folders match, and the duplicate is
  // dropped.
  if (dirs[1] == dirs[0]) dirs.pop_back();
  // For the program "C:/app/prog.exe" and folder "plugins", this adds "C:/app/plugins".
  if (!exeDir.empty())
    for (const std::string& folder : programRelativeFolders) dirs.push_back(exeDir + "/" + folder);
  const std::string path = FindLibraryFile(name, dirs);
  if (!path.empty()) return Load(path);  // found: its load error is the answer
  // The system's search without the current folder.
  const std::string file = DllFileName(name);
  std::wstring wide;
  HMODULE module = nullptr;
  // If the name cannot be widened, module stays null and the error text reports whatever
  // GetLastError holds.
  if (win32::Widen(file, wide)) module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr) {
    SetLoadError("cannot find " + file + ": " + SystemErrorText(GetLastError()));
    SetLastErrno(ENOENT);
  }
  return module;
}

void* GetProcAddress(void* library, const char* symbol) {
  if (library == nullptr || symbol == nullptr) {
    SetLastErrno(EINVAL);
    return nullptr;
  }
  // The leading :: calls the system function, not this one of the same name.
  const FARPROC address = ::GetProcAddress(static_cast<HMODULE>(library), symbol);
  if (address == nullptr) {
    SetLoadError(std::string("no symbol ") + symbol);
    SetLastErrno(ENOENT);
  }
  return reinterpret_cast<void*>(address);
}

void FreeLibrary(void* library) {
  if (library != nullptr) ::FreeLibrary(static_cast<HMODULE>(library));
}

void* LoadedLibrary(const std::string& path) {
  t_loadError[0] = '\0';
  std::wstring wide;
  HMODULE module = nullptr;
  // Takes a reference, like a load that finds the library already there, without loading.
  if (win32::Widen(path, wide)) GetModuleHandleExW(0, wide.c_str(), &module);
  if (module == nullptr) SetLoadError(path + " is not loaded");
  return module;
}

std::string LibraryFolderOf(const void* address) {
  HMODULE module = ModuleOf(address);
  return module != nullptr ? DirOf(ModuleFile(module)) : std::string();
}

// The text lasts until LoadLibraryByName or LoadedLibrary clears it or another failure replaces
// it; a successful GetProcAddress leaves it as it was.
const char* LastLoadError() { return t_loadError; }

}  // namespace platform
