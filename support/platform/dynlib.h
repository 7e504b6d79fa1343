// Loading shared libraries by bare name.
//
// A bare name X (a trailing ".dll" is dropped for the lookup) is looked for as libX.so, then
// X.so, in (1) the folder of the shared object that contains this code (the library that
// links the support library statically, or the executable), (2) the folder of the executable,
// (3) the system search for libX.so (rpath, LD_LIBRARY_PATH, ld.so cache). In (1) and (2) the
// file name is matched regardless of letter case, as on the home platform (an exact spelling
// first), so "vx20mst" finds libVX20Mst.so. Never the current directory: names containing '/'
// are refused.
// Windows: the file is <X>.dll (the system matches letter case itself) in (1), (2) and the
// program-relative folders, then the system's own search without the current folder; names
// containing '\' are refused too. LoaderFolders are the system folder and those of PATH.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The file a library name stands for in the first of `folders` that holds one: in each folder
// in order lib<X>.so, then <X>.so (wire/library_name.h: X is the name without a ".dll" suffix in
// any case), a regular file whose name matches regardless of letter case, an exact spelling
// first. Empty when no folder holds one, or the name is not a bare name.
std::string FindLibraryFile(const char* name, const std::vector<std::string>& folders);

// Folders of the dynamic loader's own search, in its order: those of LD_LIBRARY_PATH, of
// /etc/ld.so.conf and /etc/ld.so.conf.d/*.conf, and the system's default library folders.
// For tools that ask where the loader would find a library without loading it.
std::vector<std::string> LoaderFolders();

// Null on failure; LastLoadError() then says why. `programRelativeFolders` (for example
// "../lib") are searched after (2) and before (3), relative to the executable's folder, as a
// program's $ORIGIN run path would be: a sanitizer's dlopen interceptor hides the program's own
// run path from the system search.
void* LoadLibraryByName(const char* name, const std::vector<std::string>& programRelativeFolders = {});
void* GetProcAddress(void* library, const char* symbol);
void FreeLibrary(void* library);
// The handle of the library file at `path` when this process has already loaded it, null
// otherwise: nothing is loaded, so no load hook runs. Release it with FreeLibrary.
void* LoadedLibrary(const std::string& path);
// The folder of the loaded library file that holds `address` (one of its functions); "" when
// no loaded file holds it.
std::string LibraryFolderOf(const void* address);
// Text of the last failure in this thread ("" when none).
const char* LastLoadError();

}  // namespace platform
