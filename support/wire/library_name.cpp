/*
 * Turns a board Kind or other bare library name into the shared-object file names to search:
 * StripDllSuffix drops a trailing ".dll" in any letter case, and LibraryFileNames builds both
 * candidates from what remains.
 */
#include "support/wire/library_name.h"

#include "support/wire/ascii.h"

namespace wire {

namespace {

constexpr std::string_view kDllSuffix = ".dll";

}  // namespace

std::string_view StripDllSuffix(std::string_view name) {
  // Strictly longer, so a name that is only ".dll" stays whole.
  if (name.size() > kDllSuffix.size() && EqualIgnoringCase(name.substr(name.size() - kDllSuffix.size()), kDllSuffix))
    name.remove_suffix(kDllSuffix.size());
  return name;
}

bool IsBareLibraryName(std::string_view name) { return !name.empty() && name.find('/') == std::string_view::npos; }

std::array<std::string, 2> LibraryFileNames(std::string_view name) {
  const std::string bare(StripDllSuffix(name));
  return {"lib" + bare + ".so", bare + ".so"};
}

bool SameBoardLibrary(std::string_view kindA, std::string_view kindB) { return EqualIgnoringCase(kindA, kindB); }

}  // namespace wire
