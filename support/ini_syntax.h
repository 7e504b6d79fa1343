// Line-level syntax of INI files, shared by the private-profile functions of the platform
// layer and by the configuration tool's in-memory INI image, so both read a file the same way.
//
// A line is classified after its leading blanks (space, tab, VT) are skipped:
//   - nothing left                 -> Blank
//   - first character ';'          -> Comment ('#' is not a comment)
//   - first character '['          -> Section; the name runs to the first ']' (or the line's
//                                     end when there is none) and is trimmed; text after ']'
//                                     is ignored
//   - contains '='                 -> Key; name = text before the first '=', value = text
//                                     after it, both trimmed of blanks; quotes are kept
//   - anything else                -> Text (not a key; ignored by lookups)
#pragma once

#include <string_view>

namespace ini {

enum class LineKind { Blank, Comment, Section, Key, Text };

struct Line {
  LineKind kind = LineKind::Blank;
  std::string_view name;   // section name or key name
  std::string_view value;  // key value (trimmed, quotes kept)
};

// True for the blanks the profile functions strip: space, tab, vertical tab.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }

std::string_view TrimBlanks(std::string_view text);

// Removes one outer pair of the same quote character (" or '), if the value has one.
std::string_view Unquote(std::string_view value);

// ASCII case-insensitive comparison of section and key names; bytes >= 0x80 compare exactly.
// (A Shift-JIS trail byte in the letter range would fold too: names are kept ASCII.)
bool SameName(std::string_view a, std::string_view b);

Line ClassifyLine(std::string_view line);

// A leading UTF-8 byte-order mark, if present, is skipped.
std::string_view SkipUtf8Bom(std::string_view text);

// Calls f(line) for every line of text; CR LF, LF and CR alone all end a line. The line passed
// excludes its terminator. A final line without terminator is passed too.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
  size_t start = 0;
  const size_t n = text.size();
  while (start < n) {
    size_t end = start;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    f(text.substr(start, end - start));
    if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n')
      start = end + 2;
    else
      start = end + 1;
  }
}

}  // namespace ini
