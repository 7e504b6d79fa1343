// How a Kind of Vexa.ini (or any bare library name) becomes a library file name: a trailing
// ".dll" in any letter case is dropped, and the file is lib<name>.so, else <name>.so. Where the
// files are looked for is the platform layer's (platform/dynlib.h).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace wire {

// The name without a trailing ".dll" (any case); a name that is only ".dll" stays as it is.
std::string_view StripDllSuffix(std::string_view name);

// True when the name can name a library file: not empty and without '/'.
bool IsBareLibraryName(std::string_view name);

// The file names to look for, in order: lib<bare>.so, <bare>.so (bare = StripDllSuffix(name)).
std::array<std::string, 2> LibraryFileNames(std::string_view name);

// Whether two boards' Kinds share one library, so that the later board is numbered after the
// earlier inside it (boards 0, 1, ... of the library in the order of their [BOARD_n] sections):
// the whole texts are equal, ASCII letter case aside. "VX20Mst" and "VX20Mst.dll" are two Kinds
// here, each numbered from 0, as the unit-access library loads and counts them.
bool SameBoardLibrary(std::string_view kindA, std::string_view kindB);

}  // namespace wire
