/*
 * Exercises MemIniFile, an in-memory INI store that is built empty, filled from raw bytes by
 * LoadFromBytes, or bound to a path and filled by Load. Each test then checks what reads return
 * and what text or bytes it writes back. Written output uses CRLF line ends with a blank line
 * after each section. Sections and keys keep the order and spelling they first had, and lookups
 * ignore case. On disk the text is CP932 while strings inside are UTF-8, and UpdateFile rewrites
 * the bound path while keeping comments and sections it did not touch.
 */
#include "config-tool/core/memini.h"

#include <gtest/gtest.h>

#include "config-tool/core/textcodec.h"
#include "test_util.h"

using vexacfg::MemIniFile;

TEST(MemIni, WritesWholeInFirstWrittenOrder) {
  MemIniFile ini;
  ini.WriteString("B", "x", "1");
  ini.WriteInteger("A", "n", -12);
  ini.WriteString("b", "Y", "two words");
  ini.WriteString("B", "X", "3");  // replaces in place, keeps first spelling
  ini.WriteString("A", "empty", "");
  // "b" names the same section as "B" and "X" matches "x", so the output keeps "[B]" and "x" but
  // with the later value 3; an empty value still writes "empty=".
  EXPECT_EQ(ini.ToText(), "[B]\r\nx=3\r\nY=two words\r\n\r\n[A]\r\nn=-12\r\nempty=\r\n\r\n");
}

TEST(MemIni, ReadsCaseInsensitivelyFirstMatchWins) {
  MemIniFile ini;
  ini.LoadFromBytes(
      "; head comment\n[Board_1]\n  Kind = VX20Mst \nkind=second\nq=\"quoted\"\nText line\n"
      "[BOARD_1]\nKind=other\nOnly=here\r[x]\rv=0x10\r\nw=$1f\nbad=12.5\nneg=-3\n");
  // Spaces around key and value are trimmed. The later "kind=second" and the whole second
  // "[BOARD_1]" block are skipped because the first match wins, and a line without "=" is ignored.
  EXPECT_EQ(ini.ReadString("BOARD_1", "KIND", "d"), "VX20Mst");
  EXPECT_EQ(ini.ReadString("board_1", "q", "d"), "\"quoted\"");
  EXPECT_EQ(ini.ReadString("BOARD_1", "Only", "d"), "d");  // second block not searched
  // A lone "\r" also ends a line, so "[x]" starts a section. "0x10" and "$1f" read as hex 16 and
  // 31, while "12.5" is not an integer and gives back the default 7.
  EXPECT_EQ(ini.ReadInteger("X", "v", 7), 16);
  EXPECT_EQ(ini.ReadInteger("X", "w", 7), 31);
  EXPECT_EQ(ini.ReadInteger("X", "bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("X", "neg", 7), -3);
  EXPECT_EQ(ini.ReadInteger("X", "missing", 7), 7);
  EXPECT_EQ(ini.ReadInteger("nosection", "v", 9), 9);
  EXPECT_TRUE(ini.SectionExists("board_1"));
  EXPECT_FALSE(ini.ValueExists("x", "zz"));
}

TEST(MemIni, KeepsCommentsAndOtherSectionsWhenRewritten) {
  vexacfg_test::TempFolder dir;
  const std::string path = dir.file("VX20Mst.ini");
  vexacfg_test::WriteAll(path, "; made by hand\n[Other]\nkeep=1\n\n[BOARD_0]\n; line settings\nFullHalf_0=0\nMine=5\n");
  MemIniFile ini(path);
  ASSERT_TRUE(ini.Load());
  // "Board_0" finds the existing "[BOARD_0]", so FullHalf_0 changes in place, and the new
  // Baudrate_0 goes after Mine at the end of that section.
  ini.WriteInteger("Board_0", "FullHalf_0", 1);
  ini.WriteInteger("BOARD_0", "Baudrate_0", 3);
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(vexacfg_test::ReadAll(path),
            "; made by hand\r\n[Other]\r\nkeep=1\r\n\r\n[BOARD_0]\r\n; line settings\r\nFullHalf_0=1\r\n"
            "Mine=5\r\nBaudrate_0=3\r\n\r\n");
}

TEST(MemIni, Cp932OnDiskUtf8Inside) {
  vexacfg_test::TempFolder dir;
  const std::string path = dir.file("t.ini");
  MemIniFile ini(path);
  ini.WriteString("Model_0", "Name", "デジタル入出力");
  ASSERT_TRUE(ini.UpdateFile());
  const std::string bytes = vexacfg_test::ReadAll(path);
  // "デ" is 0x83 0x66 in CP932.
  EXPECT_NE(bytes.find("Name=\x83\x66"), std::string::npos);
  // Invalid UTF-8 on disk shows the text really was converted to CP932 on write.
  EXPECT_FALSE(vexacfg::IsValidUtf8(bytes));

  MemIniFile back(path);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.ReadString("model_0", "name", ""), "デジタル入出力");

  // UTF-8 with BOM, and plain UTF-8, are read as UTF-8.
  vexacfg_test::WriteAll(path, "\xEF\xBB\xBF[A]\nk=入力\n");
  // Calling Load again on the same object replaces what it held with the new file's content.
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.ReadString("A", "k", ""), "入力");
  vexacfg_test::WriteAll(path, "[A]\nk=入力\n");
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.ReadString("A", "k", ""), "入力");
}

TEST(MemIni, MissingFileIsEmptyUnreadableFails) {
  vexacfg_test::TempFolder dir;
  MemIniFile missing(dir.file("none.ini"));
  // A missing file loads as empty and counts as success, while a folder given as the path fails
  // with error text.
  EXPECT_TRUE(missing.Load());
  EXPECT_TRUE(missing.SectionNames().empty());
  MemIniFile folder(dir.path());
  std::string error;
  EXPECT_FALSE(folder.Load(&error));
  EXPECT_FALSE(error.empty());
  MemIniFile nowhere(dir.file("no/such/dir/x.ini"));
  nowhere.WriteString("A", "b", "c");
  // Writing into a folder that does not exist makes UpdateFile fail.
  EXPECT_FALSE(nowhere.UpdateFile(&error));
}

TEST(MemIni, RandomBytesAndLongLinesDoNotBreakIt) {
  std::string junk;
  // A linear congruential step keeps the top byte each round, giving 200000 junk bytes; the clean
  // section after the last newline must still parse, and its 100000-character value must survive a
  // ToBytes round trip.
  uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1103515245u + 12345u;
    junk += static_cast<char>(x >> 24);
  }
  junk += "\n[S]\nk=" + std::string(100000, 'v') + "\n";
  MemIniFile ini;
  ini.LoadFromBytes(junk);
  EXPECT_EQ(ini.ReadString("S", "k", "").size(), 100000u);
  MemIniFile again;
  again.LoadFromBytes(ini.ToBytes());
  EXPECT_EQ(again.ReadString("S", "k", "").size(), 100000u);
}
