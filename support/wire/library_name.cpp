#include "support/wire/library_name.h"

namespace wire {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::string_view kDllSuffix = ".dll";

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

std::string_view StripDllSuffix(std::string_view name) {
  if (name.size() > kDllSuffix.size() &&
      EqualIgnoringCase(name.substr(name.size() - kDllSuffix.size()), kDllSuffix))
    name.remove_suffix(kDllSuffix.size());
  return name;
}

bool IsBareLibraryName(std::string_view name) { return !name.empty() && name.find('/') == std::string_view::npos; }

std::array<std::string, 2> LibraryFileNames(std::string_view name) {
  const std::string bare(StripDllSuffix(name));
  return {"lib" + bare + ".so", bare + ".so"};
}

}  // namespace wire
