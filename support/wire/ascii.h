// Names of the link (kinds, board types, library files, sections) compare regardless of ASCII
// letter case, as the home platform compares them; other bytes compare as they are, whatever
// the process's locale.
#pragma once

#include <string_view>

namespace wire {

constexpr char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

}  // namespace wire
