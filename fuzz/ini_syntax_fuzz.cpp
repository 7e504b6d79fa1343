// The INI line syntax on arbitrary text: every line and every name and value it yields lie
// inside the text, line ends never leak into a line, names and values come trimmed, and the
// lines with their line ends cover the text exactly.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "support/ini_syntax.h"

using fuzzutil::Require;

// An empty part counts as inside anything, because its data pointer may point anywhere or be null.
// Otherwise the comparison is of addresses, so it requires a slice of the same buffer, not merely
// equal text.
static bool Inside(std::string_view part, std::string_view whole) {
  if (part.empty()) return true;
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

static bool HasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view body = ini::SkipUtf8Bom(text);
  // A UTF-8 byte order mark is three bytes, so any other difference means the body was cut
  // wrongly.
  Require(body.size() == text.size() || body.size() + 3 == text.size(), "SkipUtf8Bom drops 0 or 3 bytes");

  // The offset where the next line must begin. After each line it moves past the line and then
  // past its end: 2 for CR LF, 1 for a lone CR or LF. For "a\r\nb" line "a" gives 1, then 3, and
  // line "b" ends at 4, the size.
  size_t covered = 0;
  std::string_view previousName;
  ini::ForEachLine(body, [&](std::string_view line) {
    Require(Inside(line, body), "a line lies inside the text");
    Require(line.data() == body.data() + covered, "lines follow each other");
    Require(!HasLineEnd(line), "a line holds no line end");
    covered += line.size();
    // The last line may have no line end after it, so nothing is added at the end of the text.
    if (covered < body.size())
      covered += (body[covered] == '\r' && covered + 1 < body.size() && body[covered + 1] == '\n') ? 2 : 1;

    const ini::Line l = ini::ClassifyLine(line);
    Require(Inside(l.name, line) && Inside(l.value, line), "name and value lie inside the line");
    const std::string_view trimmed = ini::TrimBlanks(line);
    switch (l.kind) {
      case ini::LineKind::Blank:
        Require(trimmed.empty(), "a blank line holds only blanks");
        break;
      case ini::LineKind::Comment:
        Require(!trimmed.empty() && trimmed.front() == ';', "a comment starts with ';'");
        break;
      case ini::LineKind::Section:
        Require(!trimmed.empty() && trimmed.front() == '[', "a section line starts with '['");
        Require(l.name.find(']') == std::string_view::npos, "a section name holds no ']'");
        Require(ini::TrimBlanks(l.name) == l.name, "a section name is trimmed");
        break;
      case ini::LineKind::Key:
        Require(l.name.find('=') == std::string_view::npos, "a key name holds no '='");
        Require(ini::TrimBlanks(l.name) == l.name && ini::TrimBlanks(l.value) == l.value,
                "key name and value are trimmed");
        Require(Inside(ini::Unquote(l.value), l.value), "an unquoted value lies inside the value");
        break;
      case ini::LineKind::Text:
        Require(line.find('=') == std::string_view::npos, "a text line holds no '='");
        break;
    }
    // previousName starts empty, so the first line compares its name against an empty one.
    Require(ini::SameName(l.name, l.name), "a name matches itself");
    Require(ini::SameName(l.name, previousName) == ini::SameName(previousName, l.name), "SameName is symmetric");
    previousName = l.name;
  });
  // Equality shows that no byte was skipped or counted twice between the lines and their ends.
  Require(covered == body.size(), "the lines and their ends cover the text");
  return 0;
}
