/*
 * Tests the code that writes and reads the tool's files. It compares the bytes of Vexa.ini, the
 * board library INI files and VexaConfig.dat with golden files and with themselves after a round
 * trip, checks the rules the Vexa.ini reader keeps on odd or damaged input, and checks the loading
 * of the model table. The ConfigFiles fixture gives each case a model with the shipped table that
 * writes into a fresh temporary folder. Save writes the INI files and then VexaConfig.dat, and
 * LoadBack reads Vexa.ini from the same folder into a second model. Cases compare that model slot
 * by slot, or save it again and compare bytes.
 */
#include "config-tool/core/inifiles.h"

#include <gtest/gtest.h>

#include "test_util.h"

using namespace vexacfg;
using vexacfg_test::ReadAll;
using vexacfg_test::TempFolder;
using vexacfg_test::WriteAll;

// Expected bytes come from files under VEXA_TEST_GOLDEN_DIR and are compared as whole strings,
// line ends included.
static std::string Golden(const char* name) { return ReadAll(std::string(VEXA_TEST_GOLDEN_DIR) + "/" + name); }

class ConfigFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    m = vexacfg_test::ModelWithTable();
    m->SetOutputFolder(dir.path());
  }
  // A failing ASSERT here returns only from this helper; the calling test goes on and reports its
  // later mismatches too.
  void Save() {
    std::string error;
    ASSERT_TRUE(SaveVexaIni(*m, nullptr, &error)) << error;
    ASSERT_TRUE(SaveConfigDat(*m, &error)) << error;
  }
  // Uses EXPECT, since GoogleTest's fatal assertions need a function returning void;
  // TakeOverBoards follows the load here, as in the cases below that save what they opened.
  std::unique_ptr<ConfigModel> LoadBack() {
    auto back = vexacfg_test::ModelWithTable();
    back->SetOutputFolder(dir.path());
    std::string error;
    EXPECT_TRUE(LoadVexaIni(*back, &error)) << error;
    back->TakeOverBoards();
    return back;
  }
  TempFolder dir;
  std::unique_ptr<ConfigModel> m;
  vexacfg_test::RecordingNotifier notes;
};

// Keeps the last range and every position in order, so a test can check the total and the final
// steps.
class CountingProgress : public ProgressSink {
 public:
  void SetRange(int maximum) override { max = maximum; }
  void SetPosition(int position) override { positions.push_back(position); }
  int max = -1;
  std::vector<int> positions;
};

TEST_F(ConfigFiles, OneTwoLineBoardGivesTheExpectedBytes) {
  vexacfg_test::SetBoard(*m, 0, 1, 6, 2, 20, 3, 1, 0);
  CountingProgress progress;
  std::string error;
  ASSERT_TRUE(SaveVexaIni(*m, &progress, &error)) << error;
  ASSERT_TRUE(SaveConfigDat(*m, &error)) << error;
  EXPECT_EQ(ReadAll(dir.file("Vexa.ini")), Golden("kind6_Vexa.ini"));
  EXPECT_EQ(ReadAll(dir.file("VX20Mst.ini")), Golden("kind6_VX20Mst.ini"));
  EXPECT_EQ(ReadAll(dir.file("VexaConfig.dat")), Golden("kind6_VexaConfig.dat"));
  // 4 bytes before one board record of 290; four boards make 4 + 4 × 290 in
  // BoardLibraryFilesPerKind.
  EXPECT_EQ(ReadAll(dir.file("VexaConfig.dat")).size(), 294u);
  // 126 = two lines of 63 slots; the next-to-last position reaches it and the last one returns to
  // 0.
  EXPECT_EQ(progress.max, 2 * 63);
  ASSERT_FALSE(progress.positions.empty());
  EXPECT_EQ(progress.positions.back(), 0);
  EXPECT_EQ(progress.positions[progress.positions.size() - 2], 126);
}

TEST_F(ConfigFiles, BoardLibraryFilesPerKind) {
  // Kinds 5 and 11 share VX20Mst; kind 3 has no library INI; kind 8 has no long frame.
  vexacfg_test::SetBoard(*m, 0, 1, 5, 1, 10, 12, 2, 0);
  vexacfg_test::SetBoard(*m, 1, 2, 11, 2, 30, 6, 3, 5);
  vexacfg_test::SetBoard(*m, 2, 3, 3, 1, 63);
  vexacfg_test::SetBoard(*m, 3, 4, 8, 2, 63, 3, 4, 0);
  // A file from before: its comment, [Other] and Own=7 must survive, while its FullHalf_0 is
  // overwritten.
  WriteAll(dir.file("VX20Mst.ini"), "; keep me\r\n[Other]\r\nx=1\r\n[BOARD_1]\r\nOwn=7\r\nFullHalf_0=0\r\n");
  Save();
  // Sections count the boards of one library from 0, so board numbers 1 and 2 of VX20Mst are
  // BOARD_0 and BOARD_1. The existing [BOARD_1] is updated in place, the new [BOARD_0] is appended
  // after it, and each section written ends with a blank line.
  EXPECT_EQ(ReadAll(dir.file("VX20Mst.ini")),
            "; keep me\r\n[Other]\r\nx=1\r\n\r\n[BOARD_1]\r\nOwn=7\r\nFullHalf_0=1\r\nBaudrate_0=6\r\n"
            "LongFrame_0=3\r\n\r\n[BOARD_0]\r\nFullHalf_0=0\r\nBaudrate_0=12\r\nLongFrame_0=2\r\n\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("VXMst02.ini")));
  EXPECT_EQ(ReadAll(dir.file("VXPcc.ini")), "[BOARD_0]\r\nFullHalf_0=1\r\nBaudrate_0=3\r\n\r\n");
  MemIniFile vexa(dir.file("Vexa.ini"));
  ASSERT_TRUE(vexa.Load());
  // BOARD_3 has one line, so it gets no second-line keys; BOARD_4, of the kind without a long
  // frame, gets Baudrate_1 alone.
  EXPECT_FALSE(vexa.ValueExists("BOARD_3", "Baudrate_1"));
  EXPECT_FALSE(vexa.ValueExists("BOARD_3", "LongFrame_1"));
  EXPECT_EQ(vexa.ReadString("BOARD_4", "Baudrate_1", ""), "3");
  EXPECT_FALSE(vexa.ValueExists("BOARD_4", "LongFrame_1"));
  EXPECT_EQ(vexa.ReadInteger("VEXA", "Board", 0), 4);
  // Retry count of kind 11 lands in the binary summary only.
  const std::string dat = ReadAll(dir.file("VexaConfig.dat"));
  // Four records of 290 after a 4-byte head; the second board's record starts at 4 + 290, so index
  // 4 + 290 + 2 + 6 = 302 holds its retry count 5.
  ASSERT_EQ(dat.size(), 4u + 4 * 290);
  EXPECT_EQ(dat[4 + 290 + 2 + 6], 5);
  EXPECT_EQ(dat[4 + 290 + 2 + 2], 2);  // 6 Mbit/s
}

TEST_F(ConfigFiles, EveryUnitTypeRoundTrips) {
  vexacfg_test::SetBoard(*m, 0, 1, 6, 2, 63, 12, 1, 0);  // two full-duplex lines
  vexacfg_test::SetBoard(*m, 1, 2, 5, 1, 40, 3, 0, 0);   // same library, half duplex
  struct P {
    int b, l, s, type, ch;
  } drops[] = {
      {0, 0, 0, kDio, -1},  {0, 0, 1, kDio4, -1},  {0, 0, 2, kDio8, -1}, {0, 0, 3, kAda, 3},    {0, 0, 10, kAxsa, -1},
      {0, 0, 30, kEnc, -1}, {0, 0, 40, kEnca, -1}, {0, 1, 0, kAdac, -1}, {0, 1, 1, kAdad, 4},   {0, 1, 20, kDioe, -1},
      {0, 1, 30, kItg, 4},  {1, 0, 0, kSio, 2},    {1, 0, 8, kDio, -1},  {1, 0, 39, kAdac, -1},
  };
  for (const auto& d : drops) ASSERT_TRUE(vexacfg_test::Drop(*m, d.b, d.l, d.s, d.type, &notes, d.ch)) << d.type;
  // A multi-function unit of three modules on board 2, slot 12.
  const std::array<std::string, 4> chosen = {"KSMQ52*", "KSMQ06*", "KSMD32*", "未使用"};
  ModuleAllocation alloc;
  ASSERT_TRUE(CheckModuleSpan(*m, 1, 0, 12, chosen, alloc, &notes));
  ApplyModules(*m, 1, 0, 12, chosen, 0, alloc);
  // A non-default model.
  m->Layout[0][0][0].UnitType = *m->FindModel(kDio, "KVD16T");
  // After the model change, units are renumbered first and then each line's ID lists are rebuilt,
  // the order the configcheck tests also use.
  RenumberUnits(*m);
  for (int b = 0; b < 2; ++b)
    for (int l = 0; l < 2; ++l) RebuildIdLists(*m, b, l);
  Save();
  const std::string ini1 = ReadAll(dir.file("Vexa.ini"));
  const std::string lib1 = ReadAll(dir.file("VX20Mst.ini"));
  const std::string dat1 = ReadAll(dir.file("VexaConfig.dat"));

  auto back = LoadBack();
  EXPECT_EQ(back->BoardCount, 2);
  for (int b = 0; b < 2; ++b) {
    EXPECT_EQ(back->Boards[b].BoardNo, m->Boards[b].BoardNo);
    EXPECT_EQ(back->Boards[b].Kind, m->Boards[b].Kind);
    EXPECT_EQ(back->Boards[b].LineCount, m->Boards[b].LineCount);
    for (int l = 0; l < m->Boards[b].LineCount; ++l) EXPECT_EQ(back->Boards[b].Lines[l], m->Boards[b].Lines[l]);
  }
  // All four boards and lines are compared, so slots never used must also read back equal to the
  // original's empty ones.
  for (int b = 0; b < 4; ++b)
    for (int l = 0; l < 4; ++l)
      for (int s = 0; s < 63; ++s) {
        EXPECT_EQ(back->Layout[b][l][s], m->Layout[b][l][s]) << b << "/" << l << "/" << s;
        EXPECT_EQ(back->UnitModules[b][l][s], m->UnitModules[b][l][s]) << b << "/" << l << "/" << s;
      }
  EXPECT_EQ(back->Layout[1][0][12].MstFlg, 2);
  // Slot 21 also passed the equality above, so the original already held a DIO there after the
  // DIOE was dropped at slot 20.
  EXPECT_EQ(back->Layout[0][1][21].TypeIdx, kDio);  // the DIOE became two DIO units

  // Saving what was read gives the same bytes.
  TempFolder again;
  // The second save goes into another folder, so the first files stay for the comparison.
  back->SetOutputFolder(again.path());
  std::string error;
  ASSERT_TRUE(SaveVexaIni(*back, nullptr, &error)) << error;
  ASSERT_TRUE(SaveConfigDat(*back, &error)) << error;
  EXPECT_EQ(ReadAll(again.file("Vexa.ini")), ini1);
  EXPECT_EQ(ReadAll(again.file("VX20Mst.ini")), lib1);
  EXPECT_EQ(ReadAll(again.file("VexaConfig.dat")), dat1);
  // The AXSA model repeats its code every Id x IdAdd slots, Board times.
  const int axsa = m->Layout[0][0][10].UnitType.Code;
  auto code = [&](int line, int slot) {
    const size_t at = 4 + 2 + 144 * static_cast<size_t>(line) + 16 + 2 * static_cast<size_t>(slot);
    return static_cast<unsigned char>(dat1[at]) | static_cast<unsigned char>(dat1[at + 1]) << 8;
  };
  EXPECT_EQ(code(0, 10), axsa);
  EXPECT_EQ(code(0, 16), axsa);
  // Slot 16, six after the unit's slot 10, repeats its code; slot 12 between them stays 0.
  EXPECT_EQ(code(0, 12), 0);
}

TEST_F(ConfigFiles, ReaderRules) {
  // The reader finds [Board_1] though it is written in other letter case. With ID_Add_1=1, ID n
  // lands in slot n - 1; StlMax_1=10 bounds the IDs, and LineMax=1 leaves ADA_1's Line=2 to a
  // note.
  WriteAll(dir.file("Vexa.ini"),
           "[VEXA]\r\nConfigTool=1\r\nBoard=1\r\n[Board_1]\r\nKind=VX20Mst\r\nCode=0\r\nLineMax=1\r\n"
           "ID_Add_1=1\r\nStlMax_1=10\r\n"
           "[DIO_1]\r\nKind=DIO4\r\nBoard=1\r\nLine=1\r\nId=1\r\nModel=KVD4R\r\n"
           "[DIO_2]\r\nBoard=1\r\nLine=1\r\nId=0,abc,11,3,4\r\nModel=KVD16N\r\n"
           "[DIO_4]\r\nBoard=1\r\nLine=1\r\nId=7\r\nModel=KVD16N\r\n"
           "[ADA_1]\r\nBoard=1\r\nLine=2\r\nId=8\r\nModel=KVA1\r\n"
           "[ADA_2]\r\nBoard=1\r\nLine=1\r\nId=9\r\nModel=NOSUCH\r\n"
           "[CTR_1_1_2]\r\nMstFlg=7\r\nUnit_0=KSMQ52*\r\n");
  auto back = vexacfg_test::ModelWithTable();
  back->SetOutputFolder(dir.path());
  std::vector<std::string> notes;
  std::string error;
  ASSERT_TRUE(LoadVexaIni(*back, &error, &notes)) << error;
  EXPECT_EQ(back->Boards[0].Kind, 5);  // never 11
  const auto& line = back->Layout[0][0];
  EXPECT_EQ(line[0].TypeIdx, kDio4);
  EXPECT_EQ(line[0].UnitType.Model, "KVD4R");
  EXPECT_EQ(line[2].TypeIdx, kDio);  // ID 3 is the first entry used: the head
  EXPECT_TRUE(line[2].Head);
  EXPECT_FALSE(line[3].Head);
  // IdList keeps the text as written and ChannelCount counts all five entries; 0, abc and 11 (past
  // StlMax_1) are rejected, so 3 becomes the head in slot 2 and 4 fills slot 3.
  EXPECT_EQ(line[2].IdList, "0,abc,11,3,4");
  EXPECT_EQ(line[2].ChannelCount, 5);
  // Family numbers must run without gaps: with no DIO_3, the reader never reaches DIO_4, and slot
  // 6 for its ID 7 stays empty.
  EXPECT_EQ(line[6].TypeIdx, 0);  // DIO_4 not read: DIO_3 is missing
  EXPECT_EQ(line[8].TypeIdx, kAda);
  EXPECT_EQ(line[8].UnitType.Model, "--");  // unknown model: first NEW model
  EXPECT_EQ(line[2].MstFlg, 0);             // MstFlg 7 read as 0
  // CTR_<board>_<line>_<slot> counts board and line from 1 and the slot from 0, so CTR_1_1_2 is
  // [0][0][2], the head of DIO_2.
  EXPECT_EQ(back->UnitModules[0][0][2][0], "KSMQ52*");
  EXPECT_GE(notes.size(), 5u);  // ADA_1 line 2, three bad IDs, unknown model, MstFlg 7
}

// A skipped section (DIO_2 has no Line) or a unit whose only ID a later section takes (ADA_1)
// leaves a gap in the numbers; open, save and open again must keep every unit that was loaded.
TEST_F(ConfigFiles, UnitsAfterAGapSurviveOpenSaveOpen) {
  WriteAll(dir.file("Vexa.ini"),
           "[VEXA]\r\nConfigTool=1\r\nBoard=1\r\n[Board_1]\r\nKind=VX20Mst\r\nCode=6\r\nLineMax=2\r\n"
           "ID_Add_1=2\r\nStlMax_1=8\r\nID_Add_2=2\r\nStlMax_2=8\r\n"
           "[DIO_1]\r\nBoard=1\r\nLine=1\r\nId=1\r\nModel=KVD16N\r\n"
           "[DIO_2]\r\nBoard=1\r\nLin=1\r\nId=2\r\nModel=KVD16N\r\n"
           "[DIO_3]\r\nBoard=1\r\nLine=2\r\nId=5\r\nModel=KVD16N\r\n"
           "[ADA_1]\r\nBoard=1\r\nLine=1\r\nId=3\r\nModel=KVA1\r\n"
           "[ADA_2]\r\nBoard=1\r\nLine=1\r\nId=3\r\nModel=KVA1\r\n"
           "[ADA_3]\r\nBoard=1\r\nLine=1\r\nId=4\r\nModel=KVA1\r\n");
  std::vector<std::string> notes;
  std::string error;
  ASSERT_TRUE(LoadVexaIni(*m, &error, &notes)) << error;
  m->TakeOverBoards();
  EXPECT_EQ(m->Layout[0][1][4].UnitNo, 2);  // DIO_3 closes the gap left by DIO_2
  EXPECT_EQ(m->Layout[0][0][2].UnitNo, 1);  // ADA_2 took ADA_1's only ID
  EXPECT_EQ(m->Layout[0][0][3].UnitNo, 2);
  Save();
  // The save wrote the renumbered sections, so the second read must find every unit at the same
  // slot.
  auto back = LoadBack();
  EXPECT_EQ(back->Layout[0][0][0].TypeIdx, kDio);
  EXPECT_EQ(back->Layout[0][1][4].TypeIdx, kDio);
  EXPECT_EQ(back->Layout[0][0][2].TypeIdx, kAda);
  EXPECT_EQ(back->Layout[0][0][3].TypeIdx, kAda);
  auto said = [&](const std::string& text) {
    for (const auto& n : notes)
      if (n == text) return true;
    return false;
  };
  EXPECT_TRUE(said("DIO_3: numbered DIO_2 (an earlier unit of its family was not loaded)"));
  EXPECT_TRUE(said("ADA_3: numbered ADA_2 (an earlier unit of its family was not loaded)"));
}

// A unit whose first ID a later section takes (AXSA_1's ID 3, taken by SIO_1) is gone with all
// its IDs: none of them is left showing a part of it, and open, save, open, save writes the
// same bytes twice.
TEST_F(ConfigFiles, AUnitThatLostItsHeadLeavesNoMembers) {
  // AXSA_1 holds IDs 3 to 8 and SIO_1 takes 3 to 6, so IDs 7 and 8, slots 6 and 7, must end empty
  // instead of showing the rest of AXSA_1.
  WriteAll(dir.file("Vexa.ini"),
           "[VEXA]\r\nConfigTool=1\r\nBoard=1\r\n[Board_1]\r\nKind=VX20Mst\r\nCode=6\r\nLineMax=1\r\n"
           "ID_Add_1=1\r\nStlMax_1=20\r\n"
           "[AXSA_1]\r\nBoard=1\r\nLine=1\r\nId=3,4,5,6,7,8\r\nModel=KVX2A\r\n"
           "[SIO_1]\r\nBoard=1\r\nLine=1\r\nId=3,4,5,6\r\nModel=KVS2\r\n");
  std::vector<std::string> notes;
  std::string error;
  ASSERT_TRUE(LoadVexaIni(*m, &error, &notes)) << error;
  m->TakeOverBoards();
  const auto& line = m->Layout[0][0];
  EXPECT_EQ(line[2].TypeIdx, kSio);
  EXPECT_TRUE(line[2].Head);
  for (int s = 6; s <= 7; ++s) EXPECT_EQ(line[s].TypeIdx, 0) << "slot " << s;
  EXPECT_NE(std::find(notes.begin(), notes.end(), "AXSA_1: its first ID was taken by SIO_1, its other IDs are left empty"),
            notes.end());
  Save();
  const std::string first = ReadAll(dir.file("Vexa.ini"));
  auto back = LoadBack();
  // Saves the reloaded model over the first files; equal bytes show the second round drops nothing
  // more.
  ASSERT_TRUE(SaveVexaIni(*back, nullptr, &error)) << error;
  EXPECT_EQ(ReadAll(dir.file("Vexa.ini")), first);
}

// 0x80 and 0xA0 are neither UTF-8 nor CP932 characters: the open goes on and says so.
TEST_F(ConfigFiles, BytesOfNoEncodingAreNoted) {
  const std::string head =
      "[VEXA]\r\nConfigTool=1\r\nBoard=1\r\n[Board_1]\r\nKind=VX20Mst\r\nCode=6\r\n"
      "LineMax=1\r\nID_Add_1=1\r\nStlMax_1=8\r\n[DIO_1]\r\nBoard=1\r\nLine=1\r\nId=1\r\n";
  // The clean model is the control: only the second spelling must bring the note, and both must
  // still load the DIO unit.
  for (const std::string& model : {std::string("KVD16N"), std::string("KV\x80\xA0")}) {
    WriteAll(dir.file("Vexa.ini"), head + "Model=" + model + "\r\n");
    auto back = vexacfg_test::ModelWithTable();
    back->SetOutputFolder(dir.path());
    std::vector<std::string> notes;
    std::string error;
    ASSERT_TRUE(LoadVexaIni(*back, &error, &notes)) << error;
    bool noted = false;
    for (const auto& n : notes) noted = noted || n.find("neither UTF-8 nor CP932") != std::string::npos;
    EXPECT_EQ(noted, model != "KVD16N") << model;
    EXPECT_EQ(back->Layout[0][0][0].TypeIdx, kDio) << model;
  }
}

TEST_F(ConfigFiles, Dio4SavedInTheDioFamily) {
  vexacfg_test::SetBoard(*m, 0, 1, 5, 1, 63);
  ASSERT_TRUE(vexacfg_test::Drop(*m, 0, 0, 0, kDio, &notes));
  ASSERT_TRUE(vexacfg_test::Drop(*m, 0, 0, 1, kDio4, &notes));
  Save();
  MemIniFile ini(dir.file("Vexa.ini"));
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadString("DIO_2", "Kind", ""), "DIO4");
  EXPECT_EQ(ini.ReadString("DIO_2", "Id", ""), "2");
  EXPECT_EQ(LoadBack()->Layout[0][0][1].TypeIdx, kDio4);
}

// Damaged or hostile files: a clear failure or a defined result, never a crash.
TEST_F(ConfigFiles, BadVexaIni) {
  std::string random;
  // A fixed seed and a linear congruential step give the same 50000 bytes on every run; each byte
  // is the top 8 bits of the state.
  uint32_t x = 99;
  for (int i = 0; i < 50000; ++i) {
    x = x * 1664525u + 1013904223u;
    random += static_cast<char>(x >> 24);
  }
  const std::string head = "[VEXA]\r\nConfigTool=1\r\nBoard=1\r\n[BOARD_1]\r\nKind=VX20Mst\r\nCode=5\r\nLineMax=1\r\n";
  struct C {
    const char* name;
    std::string text;
    bool ok;
    const char* reason;
  } cases[] = {
      {"random bytes", random, false, "ConfigTool"},
      {"board count 1000", "[VEXA]\nConfigTool=1\nBoard=1000\n", false, "Board=1000"},
      {"board count 0", "[VEXA]\nConfigTool=1\nBoard=0\n", false, "Board=0"},
      {"line count 99", head.substr(0, head.size() - 3) + "99\r\n", false, "LineMax=99"},
      {"line count -1", head.substr(0, head.size() - 3) + "-1\r\n", false, "LineMax=-1"},
      {"duplex 3", head + "ID_Add_1=3\r\n", false, "ID_Add_1=3"},
      {"slave count 99999", head + "ID_Add_1=1\r\nStlMax_1=99999\r\n", false, "StlMax_1=99999"},
      {"huge line", head + "ID_Add_1=1\r\n[DIO_1]\r\nBoard=1\r\nLine=1\r\nId=" + std::string(100000, '1') + "\r\n",
       true, ""},
      {"bad ids", head + "ID_Add_1=1\r\n[DIO_1]\r\nBoard=1\r\nLine=1\r\nId=99999,-5,abc\r\n", true, ""},
      {"board number out of range", head + "ID_Add_1=1\r\n[DIO_1]\r\nBoard=2147483647\r\nLine=-8\r\nId=1\r\n", true,
       ""},
  };
  for (const auto& c : cases) {
    WriteAll(dir.file("Vexa.ini"), c.text);
    auto back = std::make_unique<ConfigModel>();
    back->SetOutputFolder(dir.path());
    std::string error;
    EXPECT_EQ(LoadVexaIni(*back, &error), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    } else {
      int units = 0;
      for (const auto& s : back->Layout[0][0]) units += s.TypeIdx != 0;
      EXPECT_EQ(units, 0) << c.name;
    }
  }
  std::filesystem::remove(dir.file("Vexa.ini"));
  std::string error;
  // A missing Vexa.ini fails here, while MemIniFile::Load takes a missing file as an empty image.
  EXPECT_FALSE(LoadVexaIni(*m, &error));
  EXPECT_NE(error.find("no such file"), std::string::npos);
}

TEST(ModelTable, ShippedTableAndDamagedTables) {
  auto m = vexacfg_test::ModelWithTable();
  // The shipped table gives every unit type from index 1 a real first model; NON marks the
  // placeholder.
  for (int t = 1; t < kUnitTypeCount; ++t) EXPECT_NE(m->ModelLists[t].front().Type, "NON") << t;
  EXPECT_EQ(m->ModelLists[kNew].front().Model, "--");
  ASSERT_NE(m->FindModel(kDio, "KSMQ52* + KSMQ06*"), nullptr);
  ASSERT_NE(m->FindModel(kAdad, "KRV4"), nullptr);
  bool combinedOffered = false, sio = false, ada = false;
  // The combined model is in the DIO list but must not be offered as a module, while SIO and ADA
  // modules are.
  for (const auto& mod : m->ModuleList) {
    combinedOffered |= mod.Model == "KSMQ52* + KSMQ06*";
    sio |= mod.TypeName == "SIO";
    ada |= mod.TypeName == "ADA";
  }
  EXPECT_FALSE(combinedOffered);
  EXPECT_TRUE(sio && ada);
  EXPECT_EQ(m->ModuleList[0], (TModuleRec{"NEW", "未使用", 0}));

  TempFolder dir;
  // Each damaged table still loads; adaModels counts ADA models, 0 when only the NON placeholder
  // is left. An unknown Type is skipped, UnitCount=1 reads only Model_0, a huge UnitCount still
  // reaches Model_5, and random bytes leave the placeholder.
  struct C {
    const char* name;
    std::string text;
    int adaModels;
  } cases[] = {
      {"type filter", "[Config]\nUnitCount=2\n[Model_0]\nType=ADA\nModel=A1\nCh=1\n[Model_1]\nType=XYZ\n", 1},
      {"sections from 0", "[Config]\nUnitCount=1\n[Model_0]\nType=ADA\n[Model_1]\nType=ADA\n", 1},
      {"huge count", "[Config]\nUnitCount=2147483647\n[Model_5]\nType=ADA\n", 1},
      {"random bytes", std::string("\x81\xff\x00\x83[\x9f=]\n\n[", 12), 0},
  };
  for (const auto& c : cases) {
    WriteAll(dir.file("ModelTbl.ini"), c.text);
    ConfigModel t;
    EXPECT_TRUE(LoadModelTable(t, dir.file("ModelTbl.ini"))) << c.name;
    const bool placeholder = t.ModelLists[kAda].front().Type == "NON";
    EXPECT_EQ(placeholder ? 0 : static_cast<int>(t.ModelLists[kAda].size()), c.adaModels) << c.name;
    // The DIO list starts with "--" whatever the table holds.
    EXPECT_EQ(t.ModelLists[kDio].front().Model, "--") << c.name;
  }
  ConfigModel none;
  std::string error;
  EXPECT_FALSE(LoadModelTable(none, dir.file("missing.ini"), &error));
  EXPECT_FALSE(error.empty());
  // With no file, each list keeps its single placeholder entry.
  for (const auto& list : none.ModelLists) EXPECT_EQ(list.size(), 1u);
}

TEST_F(ConfigFiles, SaveIntoMissingFolderReportsWhy) {
  vexacfg_test::SetBoard(*m, 0, 1, 6, 2, 20);
  // The folder does not exist, so both writers fail, and each error must name a file it could not
  // write.
  m->SetOutputFolder(dir.file("gone"));
  std::string error;
  EXPECT_FALSE(SaveVexaIni(*m, nullptr, &error));
  EXPECT_NE(error.find("VX20Mst.ini"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(SaveConfigDat(*m, &error));
  EXPECT_NE(error.find("VexaConfig.dat"), std::string::npos) << error;
}
