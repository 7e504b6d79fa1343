/*
 * Tests the line-level INI rules: line classification with ASCII-whitespace trimming, removal of
 * one quote pair, ASCII-only case folding of names, and line splitting on CR LF, LF or CR with a
 * UTF-8 BOM skipped.
 */
#include "support/ini_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LineCase {
  const char* text;
  ini::LineKind kind;
  const char* name;
  const char* value;
};

TEST(IniSyntax, ClassifiesLines) {
  // Only ';' starts a comment, even after whitespace, and '#' lines are plain text. A section ends
  // at ']' or at the end of the line. A key splits at the first '=', and its value keeps quotes
  // and ';'.
  const LineCase cases[] = {
      {"", ini::LineKind::Blank, "", ""},
      {" \t\v ", ini::LineKind::Blank, "", ""},
      {"  ; comment = x", ini::LineKind::Comment, "", ""},
      {"# not a comment", ini::LineKind::Text, "", ""},
      {"[ Sect ] trailing", ini::LineKind::Section, "Sect", ""},
      {"[NoClose", ini::LineKind::Section, "NoClose", ""},
      {"\t key \t=\t value \t", ini::LineKind::Key, "key", "value"},
      {"k=  \"  v  \"", ini::LineKind::Key, "k", "\"  v  \""},
      {"k=a;b", ini::LineKind::Key, "k", "a;b"},
      {"k=a=b", ini::LineKind::Key, "k", "a=b"},
      {"=v", ini::LineKind::Key, "", "v"},
      {"just text", ini::LineKind::Text, "", ""},
  };
  for (const auto& c : cases) {
    const ini::Line l = ini::ClassifyLine(c.text);
    EXPECT_EQ(l.kind, c.kind) << c.text;
    EXPECT_EQ(l.name, c.name) << c.text;
    EXPECT_EQ(l.value, c.value) << c.text;
  }
}

TEST(IniSyntax, UnquoteRemovesOneMatchingPair) {
  EXPECT_EQ(ini::Unquote("\"  v  \""), "  v  ");
  EXPECT_EQ(ini::Unquote("'x'"), "x");
  EXPECT_EQ(ini::Unquote("\"x'"), "\"x'");
  EXPECT_EQ(ini::Unquote("\""), "\"");
  // Only the outer pair is removed, so the inner quotes survive. A lone quote is not a pair.
  EXPECT_EQ(ini::Unquote("\"\"a\"\""), "\"a\"");
}

TEST(IniSyntax, NamesFoldAsciiOnly) {
  EXPECT_TRUE(ini::SameName("Board_1", "BOARD_1"));
  EXPECT_FALSE(ini::SameName("Board_1", "Board_2"));
  EXPECT_TRUE(ini::SameName("\x83\x81", "\x83\x81"));
  EXPECT_FALSE(ini::SameName("\x83\x81", "\x83\xA1"));  // bytes >= 0x80 compare exactly
}

TEST(IniSyntax, SplitsEveryLineEnding) {
  std::vector<std::string> lines;
  ini::ForEachLine("a\r\nb\nc\rd", [&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));
  lines.clear();
  // A line ending at the end of the text adds no empty line, so the two endings give "a" and "".
  ini::ForEachLine("a\r\n\r\n", [&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_EQ(lines, (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(ini::SkipUtf8Bom("\xEF\xBB\xBF[VEXA]"), "[VEXA]");
}

}  // namespace
