/*
 * Implements the line-level INI helpers: trimming, unquoting, case-folded name comparison, line
 * classification and skipping a BOM. Each returns a view into the caller's text.
 */
#include "support/ini_syntax.h"

namespace ini {

std::string_view TrimBlanks(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2) {
    const char q = value.front();
    // Only a matching outer pair is removed: "x' stays as written, and "" gives an empty view.
    if ((q == '"' || q == '\'') && value.back() == q) return value.substr(1, value.size() - 2);
  }
  return value;
}

// Only A..Z fold, so bytes outside ASCII letters must match exactly.
static char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

Line ClassifyLine(std::string_view raw) {
  Line out;
  const std::string_view line = TrimBlanks(raw);
  if (line.empty()) return out;
  if (line.front() == ';') {
    out.kind = LineKind::Comment;
    return out;
  }
  if (line.front() == '[') {
    const size_t close = line.find(']');
    // With no ']', the name runs to the line's end; "[ Board_1 ] x" gives "Board_1".
    std::string_view name = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    out.kind = LineKind::Section;
    out.name = TrimBlanks(name);
    return out;
  }
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    out.kind = LineKind::Text;
    return out;
  }
  out.kind = LineKind::Key;
  // Only the first '=' splits the line, so "a = b=c" gives name "a" and value "b=c".
  out.name = TrimBlanks(line.substr(0, eq));
  out.value = TrimBlanks(line.substr(eq + 1));
  return out;
}

std::string_view SkipUtf8Bom(std::string_view text) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF)
    return text.substr(3);
  return text;
}

}  // namespace ini
