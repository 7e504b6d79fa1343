// The file encoding: whatever text the tool writes reads back identically, files that CP932
// holds exactly keep their CP932 bytes, and the libraries' reader reads both forms.
#include "config-tool/core/textcodec.h"

#include <gtest/gtest.h>

#include <random>

#include "config-tool/core/memini.h"
#include "support/platform/profile.h"
#include "test_util.h"

using namespace vexacfg;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

enum class Form { Ascii, Cp932, Utf8Bom };

Form FormOf(const std::string& text, const std::string& bytes) {
  if (bytes.compare(0, kBom.size(), kBom) == 0) return Form::Utf8Bom;
  return bytes == text ? Form::Ascii : Form::Cp932;
}

}  // namespace

// The half-width katakana "ﾃｽﾄｯ" is C3 BD C4 AF in CP932, which is also the UTF-8 of "ýį".
TEST(FileEncoding, HalfWidthKatakanaThatLooksLikeUtf8ReadsBack) {
  const std::string text = "ﾃｽﾄｯ";
  ASSERT_EQ(FileBytesToUtf8("\xC3\xBD\xC4\xAF"), "ýį");  // why CP932 cannot be written here
  const std::string bytes = Utf8ToFileBytes(text);
  EXPECT_EQ(bytes, kBom + text);
  bool lossy = false;
  EXPECT_EQ(FileBytesToUtf8(bytes, &lossy), text);
  EXPECT_FALSE(lossy);

  // Through a file, the way the tool saves and loads an INI image.
  vexacfg_test::TempFolder dir;
  const std::string path = dir.file("VX20Mst.ini");
  MemIniFile ini(path);
  ini.WriteString("BOARD_0", "Name", text);
  ini.WriteInteger("BOARD_0", "FullHalf_0", 1);
  std::string error;
  ASSERT_TRUE(ini.UpdateFile(&error)) << error;
  MemIniFile back(path);
  ASSERT_TRUE(back.Load(&error)) << error;
  EXPECT_EQ(back.ReadString("BOARD_0", "Name", ""), text);
  EXPECT_EQ(back.ToText(), ini.ToText());
  // The libraries' reader skips the BOM, so the first section is still found.
  EXPECT_EQ(platform::GetPrivateProfileInt("BOARD_0", "FullHalf_0", -1, path.c_str()), 1);
}

TEST(FileEncoding, TrickyTextsReadBackInTheExpectedForm) {
  struct Case {
    const char* name;
    std::string text;
    Form form;
  };
  const Case cases[] = {
      {"empty", "", Form::Ascii},
      {"ASCII line", "[VEXA]\r\nBoard=1\r\n", Form::Ascii},
      {"katakana pair that is one UTF-8 character", "ﾃｽ", Form::Utf8Bom},
      {"katakana run of such pairs", "ﾂｱﾃｲﾄｳﾟｿ", Form::Utf8Bom},
      {"katakana with a dangling lead byte", "ﾃｽﾄ", Form::Cp932},
      {"katakana starting with a trail byte", "ｱｲｳｴｵ", Form::Cp932},
      {"katakana pair after ASCII", "Name=ﾃｽﾄｯ\r\n", Form::Utf8Bom},
      {"katakana pair after kanji", "漢ﾃｽﾄｯ", Form::Cp932},
      {"kanji and hiragana", "デジタル入出力、みぎ", Form::Cp932},
      // 縺 is E3 81 and ０ is 82 4F in CP932: together the UTF-8 of "あO".
      {"kanji and full-width digit forming UTF-8", "縺０", Form::Utf8Bom},
      {"the same pair after a line", "[A]\r\nk=縺０\r\n", Form::Utf8Bom},
      {"NEC special character", "①②", Form::Cp932},
      {"full-width tilde", "～", Form::Cp932},
      // CP932 maps the wave dash to 81 60, which reads back as the full-width tilde.
      {"wave dash (mapped one way only)", "〜", Form::Utf8Bom},
      {"minus sign (mapped one way only)", "−1", Form::Utf8Bom},
      {"not in CP932: euro sign", "€", Form::Utf8Bom},
      {"not in CP932: Hangul and emoji", "한국 😀", Form::Utf8Bom},
      {"text that starts with U+FEFF", "\uFEFF[A]", Form::Utf8Bom},
      {"NUL and controls", std::string("a\0\x01\x7F", 4), Form::Ascii},
  };
  for (const auto& c : cases) {
    bool lossy = false;
    const std::string bytes = Utf8ToFileBytes(c.text, &lossy);
    EXPECT_FALSE(lossy) << c.name;
    EXPECT_EQ(FormOf(c.text, bytes), c.form) << c.name;
    bool readLossy = false;
    EXPECT_EQ(FileBytesToUtf8(bytes, &readLossy), c.text) << c.name;
    EXPECT_FALSE(readLossy) << c.name;
  }
  // CP932 bytes are exactly what the tool wrote before: "デ" is 83 66.
  EXPECT_EQ(Utf8ToFileBytes("k=デ"), "k=\x83\x66");
}

TEST(FileEncoding, BytesThatAreNotUtf8AreMarkedNotPassedOn) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
    bool lossy;
  };
  const Case cases[] = {
      {"CP932", "\x83\x66", "デ", false},
      {"UTF-8 without BOM", "入力", "入力", false},
      {"BOM then UTF-8", kBom + "入力", "入力", false},
      {"BOM then CP932", kBom + "\x83\x66",
       "\xEF\xBF\xBD"
       "f",
       true},
      {"BOM then a cut sequence", kBom + "a\xE5\x85", "a\xEF\xBF\xBD\xEF\xBF\xBD", true},
      {"undefined CP932 lead byte", "a\xA0", "a\xEF\xBF\xBD", true},
  };
  for (const auto& c : cases) {
    bool lossy = false;
    const std::string text = FileBytesToUtf8(c.bytes, &lossy);
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(lossy, c.lossy) << c.name;
    EXPECT_TRUE(IsValidUtf8(text)) << c.name;
  }

  // Text that is not UTF-8 cannot round-trip: the codec says so and the save refuses it.
  bool lossy = false;
  EXPECT_EQ(FileBytesToUtf8(Utf8ToFileBytes("x\xC3", &lossy)), "x\xEF\xBF\xBD");
  EXPECT_TRUE(lossy);
  vexacfg_test::TempFolder dir;
  const std::string path = dir.file("t.ini");
  vexacfg_test::WriteAll(path, "[A]\r\nk=old\r\n");
  MemIniFile ini(path);
  ini.WriteString("A", "k", "\x83\x66");
  std::string error;
  EXPECT_FALSE(ini.UpdateFile(&error));
  EXPECT_NE(error.find("not UTF-8"), std::string::npos) << error;
  EXPECT_EQ(vexacfg_test::ReadAll(path), "[A]\r\nk=old\r\n");
}

// Texts from ASCII, half-width katakana, hiragana and kanji (plus now and then a character
// CP932 lacks), biased to runs of half-width katakana, which form UTF-8 by chance.
TEST(FileEncoding, RandomTextsRoundTrip) {
  std::mt19937 rng(20241212);
  const std::vector<std::string> kanji = {"漢", "字", "入", "出", "力", "設", "定", "基", "板", "縺",
                                          "未", "使", "用", "回", "線", "装", "置", "表", "能", "ソ"};
  const std::vector<std::string> rare = {"〜", "€", "😀", "−", "‖", "①", "～"};
  auto codePoint = [](uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
  };
  int bomForms = 0, cp932Forms = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = static_cast<int>(rng() % 24);
    for (int i = 0; i < length; ++i) {
      const uint32_t pick = rng() % 100;
      if (pick < 20)
        text += codePoint(0x20 + rng() % 0x5F);
      else if (pick < 60)
        text += codePoint(0xFF61 + rng() % 0x3F);
      else if (pick < 75)
        text += codePoint(0x3041 + rng() % 0x53);
      else if (pick < 97)
        text += kanji[rng() % kanji.size()];
      else
        text += rare[rng() % rare.size()];
    }
    bool lossy = false;
    const std::string bytes = Utf8ToFileBytes(text, &lossy);
    ASSERT_FALSE(lossy) << text;
    ASSERT_EQ(FileBytesToUtf8(bytes), text) << "round " << round;
    (FormOf(text, bytes) == Form::Utf8Bom ? bomForms : cp932Forms) += 1;
  }
  // Both forms were exercised.
  EXPECT_GT(bomForms, 0);
  EXPECT_GT(cp932Forms, 0);

  // Any bytes read become text that then round-trips unchanged.
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int length = static_cast<int>(rng() % 32);
    for (int i = 0; i < length; ++i) bytes += static_cast<char>(rng() % 256);
    if (round % 3 == 0) bytes = kBom + bytes;
    const std::string text = FileBytesToUtf8(bytes);
    ASSERT_TRUE(IsValidUtf8(text));
    bool lossy = false;
    ASSERT_EQ(FileBytesToUtf8(Utf8ToFileBytes(text, &lossy)), text) << "round " << round;
    ASSERT_FALSE(lossy);
  }
}

// A whole configuration whose module name forces the UTF-8 form: the libraries still read
// its first line and the tool reads the name back.
TEST(FileEncoding, SavedConfigurationWithKatakanaNameLoadsBack) {
  vexacfg_test::TempFolder dir;
  auto m = vexacfg_test::ModelWithTable();
  m->SetOutputFolder(dir.path());
  vexacfg_test::SetBoard(*m, 0, 1, 6, 1, 20);
  m->UnitModules[0][0][3][1] = "ﾃｽﾄｯ";
  std::string error;
  ASSERT_TRUE(SaveVexaIni(*m, nullptr, &error)) << error;
  const std::string path = dir.file("Vexa.ini");
  EXPECT_EQ(vexacfg_test::ReadAll(path).compare(0, kBom.size(), kBom), 0);
  EXPECT_EQ(platform::GetPrivateProfileInt("VEXA", "ConfigTool", 0, path.c_str()), 1);

  auto back = vexacfg_test::ModelWithTable();
  back->SetOutputFolder(dir.path());
  ASSERT_TRUE(LoadVexaIni(*back, &error)) << error;
  EXPECT_EQ(back->UnitModules[0][0][3][1], "ﾃｽﾄｯ");
  EXPECT_EQ(back->UnitModules[0][0][3][0], m->UnitModules[0][0][3][0]);
}
