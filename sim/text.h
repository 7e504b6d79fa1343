// Small text helpers of the simulator's messages and keys.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace sim {

// printf into a string; the text is cut at 511 bytes. The format is always a literal.
template <class... Args>
std::string Printf(const char* format, Args... args) {
  char text[512];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// The text with ASCII capitals made small; other bytes as they are.
inline std::string Lower(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace sim
