// Vexa.ini as the tool writes it, read with the private-profile reader the libraries use.
#include <gtest/gtest.h>

#include "support/inifile.h"
#include "support/platform/profile.h"
#include "test_util.h"

using namespace vexacfg;

// The model is saved by SaveVexaIni into a temporary folder, then read back with IniFile and the
// platform private-profile calls.
TEST(ReaderCross, LibrariesReadWhatTheToolWrites) {
  vexacfg_test::TempFolder dir;
  auto m = vexacfg_test::ModelWithTable();
  m->SetOutputFolder(dir.path());
  vexacfg_test::SetBoard(*m, 0, 1, 6, 2, 20, 3, 1);
  // The two boards in use are written as Board_1 and Board_2 although the second sits at index 2,
  // so [VEXA] Board is 2.
  vexacfg_test::SetBoard(*m, 2, 2, 3, 1, 33);
  vexacfg_test::RecordingNotifier n;
  ASSERT_TRUE(vexacfg_test::Drop(*m, 0, 1, 4, kAxsa, &n));
  ASSERT_TRUE(vexacfg_test::Drop(*m, 2, 0, 0, kDio8, &n));
  ASSERT_TRUE(vexacfg_test::Drop(*m, 2, 0, 1, kEnca, &n));
  std::string error;
  ASSERT_TRUE(SaveVexaIni(*m, nullptr, &error)) << error;

  IniFile ini;
  const std::string path = dir.file("Vexa.ini");
  ini.SetFile(path.c_str());
  EXPECT_EQ(ini.GetInt("VEXA", "Board", 0), 2);
  char buf[260];
  ini.GetString("Board_1", "Kind", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "VX20Mst");
  EXPECT_EQ(ini.GetInt("Board_1", "StlMax_2", 0), 20);
  ini.GetString("Board_2", "Kind", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "VXMst02");
  EXPECT_EQ(ini.GetInt("Board_2", "StlMax_1", 0), 33);
  EXPECT_EQ(ini.GetInt("Board_2", "TimeOutTimes_1", 1), 1);

  struct U {
    const char* sec;
    const char* kind;
    int board, line;
    const char* id;
  } units[] = {
      {"AXSA_1", "", 1, 2, "5,7,9,11,13,15"},
      {"DIO_1", "DIO8", 2, 1, "1"},
      {"ENC_1", "ENCA", 2, 1, "2,3,4"},
  };
  for (const auto& u : units) {
    EXPECT_EQ(platform::GetPrivateProfileInt(u.sec, "Board", -1, path.c_str()), u.board) << u.sec;
    EXPECT_EQ(platform::GetPrivateProfileInt(u.sec, "Line", -1, path.c_str()), u.line) << u.sec;
    platform::GetPrivateProfileString(u.sec, "Id", "", buf, sizeof buf, path.c_str());
    EXPECT_STREQ(buf, u.id) << u.sec;
    platform::GetPrivateProfileString(u.sec, "Kind", "", buf, sizeof buf, path.c_str());
    EXPECT_STREQ(buf, u.kind) << u.sec;
  }
  // The board's library INI gets its own BOARD_0 section beside Vexa.ini.
  EXPECT_EQ(platform::GetPrivateProfileInt("BOARD_0", "FullHalf_1", -1, dir.file("VX20Mst.ini").c_str()), 1);
}
