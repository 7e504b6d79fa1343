// A board library of this build, loaded by its bare name through the platform layer: beside the
// program (the Windows DLLs), then in ../lib (the Linux shared objects).
#pragma once

#include "support/platform/dynlib.h"

namespace boardtest {

inline void* LoadBoardLibrary(const char* name) { return platform::LoadLibraryByName(name, {"../lib"}); }

}  // namespace boardtest
