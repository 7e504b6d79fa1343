// Loading shared libraries by bare name.
//
// A bare name X (a trailing ".dll" is dropped for the lookup) is looked for as libX.so, then
// X.so, in (1) the folder of the shared object that contains this code (the library that
// links the support library statically, or the executable), (2) the folder of the executable,
// (3) the system search for libX.so (rpath, LD_LIBRARY_PATH, ld.so cache). In (1) and (2) the
// file name is matched regardless of letter case, as on the home platform (an exact spelling
// first), so "vx20mst" finds libVX20Mst.so. Never the current directory: names containing '/'
// are refused.
#pragma once

namespace platform {

// Null on failure; LastLoadError() then says why.
void* LoadLibraryByName(const char* name);
void* GetProcAddress(void* library, const char* symbol);
void FreeLibrary(void* library);
// Text of the last failure in this thread ("" when none).
const char* LastLoadError();

}  // namespace platform
