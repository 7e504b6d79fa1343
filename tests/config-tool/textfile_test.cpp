/*
 * Tests the comma-list and integer helpers that read and write text-file values. Each table case
 * starts from a non-empty list, so it checks both the returned count and that the list is replaced
 * rather than appended to. SplitText returns the number of commas it passed, while SplitCsv
 * returns the number of items.
 */
#include "config-tool/core/textfile.h"

#include <gtest/gtest.h>

using vexacfg::StringList;
using vexacfg::TTextFileClass;

struct SplitCase {
  const char* name;
  std::string text;
  StringList items;
  int result;
};

TEST(CommaLists, SplitTextCases) {
  const SplitCase cases[] = {
      {"blank before item dropped", " 2, 4", {"2", "4"}, 1},
      {"blank after item kept", "2 ,4", {"2 ", "4"}, 1},
      {"empty item between commas kept", "1,,3", {"1", "", "3"}, 2},
      {"empty item after final comma dropped", "1,2,", {"1", "2"}, 2},
      {"stops at line break", "1,2\r\n3", {"1", "2"}, 1},
      {"stops at NUL", std::string("4,5\0,6", 6), {"4", "5"}, 1},
      {"blank inside kept", " a b ,c", {"a b ", "c"}, 1},
      {"empty text", "", {}, 0},
      {"lone comma", ",", {""}, 1},
  };
  for (const auto& c : cases) {
    // The "stale" entry must vanish; no expected list contains it.
    StringList list{"stale"};
    EXPECT_EQ(TTextFileClass::SplitText(c.text, list), c.result) << c.name;
    EXPECT_EQ(list, c.items) << c.name;
  }
}

// Unlike SplitText, an empty text or a trailing comma still yields an empty item, so "1," gives 2.
TEST(CommaLists, SplitCsvCases) {
  const SplitCase cases[] = {
      {"empty text gives one empty item", "", {""}, 1},
      {"trailing comma gives empty item", "1,", {"1", ""}, 2},
      {"blanks kept", " 1, 2", {" 1", " 2"}, 2},
      {"stops at LF", "1,2\n3", {"1", "2"}, 2},
      {"channel choices", "1,2,3,4", {"1", "2", "3", "4"}, 4},
  };
  for (const auto& c : cases) {
    StringList list{"stale"};
    EXPECT_EQ(vexacfg::SplitCsv(c.text, list), c.result) << c.name;
    EXPECT_EQ(list, c.items) << c.name;
  }
  StringList list;
  // With length 1 only "1" of "12,34" is read, giving one item.
  EXPECT_EQ(vexacfg::SplitCsv("12,34", 1, list), 1);  // length limits the walk
  EXPECT_EQ(list, StringList{"1"});
  // The empty text leaves one empty item, so list[0] exists and ToIntDef falls back to 0.
  vexacfg::SplitCsv("", list);
  EXPECT_EQ(vexacfg::ToIntDef(list[0], 0), 0);
}

TEST(CommaLists, JoinText) {
  EXPECT_EQ(TTextFileClass::JoinText({"5", "7", "9"}), "5,7,9");
  EXPECT_EQ(TTextFileClass::JoinText({"5"}), "5");
  EXPECT_EQ(TTextFileClass::JoinText({}), "");
}

// Hex with 0x or $ wraps at 32 bits ($FFFFFFFF gives -1), but decimal past int range, blanks and
// trailing junk fail.
TEST(CommaLists, IntegerRules) {
  struct C {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"12", true, 12},
      {"-5", true, -5},
      {"+7", true, 7},
      {"0x1A", true, 26},
      {"0X1a", true, 26},
      {"$ff", true, 255},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"", false, 0},
      {"12.5", false, 0},
      {"102abc", false, 0},
      {"abc", false, 0},
      {"0x", false, 0},
      {"$", false, 0},
      {"-", false, 0},
      {" 1", false, 0},
      {"0x100000000", false, 0},
  };
  for (const auto& c : cases) {
    int v = 0;
    EXPECT_EQ(vexacfg::ParseIniInteger(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}
