// The headless checker run as a real process on prepared folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "test_util.h"

using namespace vexacfg;

// Result of one checker run: status is the exit code, or -1 when popen failed or the process did
// not exit normally; output holds both streams together.
struct CheckRun {
  int status = -1;
  std::string output;
};

// Runs vexaconfig-check on `folder` with `libDir` as the only extra library folder; a run that
// has not ended after 60 s is stopped (status 124).
static CheckRun RunChecker(const std::string& folder, const std::string& libDir) {
  // Built for /bin/sh: each path sits inside single quotes, LD_LIBRARY_PATH applies to the checker
  // alone, timeout ends a run longer than 60 s with code 124, and 2>&1 sends the error stream into
  // the same pipe as the listing.
  const std::string cmd = "LD_LIBRARY_PATH='" + libDir + "' timeout 60 '" + std::string(VEXA_TEST_BIN_DIR) +
                          "/vexaconfig-check' '" + folder + "' 2>&1";
  CheckRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, got);
  const int st = pclose(p);
  // A process ended by a signal gives -1, apart from the codes 0, 1 and 2 these tests expect.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Each case starts from cfg/Vexa.ini as the model writes it for one board with an ADA unit and an
// SIO unit, and from an empty lib folder, so a case that needs the board library writes it first.
// The tests read exit code 0 as no problems, 1 as problems listed and 2 as a folder or file that
// cannot be read.
class Checker : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.file("lib"));
    std::filesystem::create_directory(dir.file("cfg"));
    m = vexacfg_test::ModelWithTable();
    m->SetOutputFolder(dir.file("cfg"));
    vexacfg_test::SetBoard(*m, 0, 1, 6, 2, 20, 3, 1);
    ASSERT_TRUE(vexacfg_test::Drop(*m, 0, 0, 2, kAda, &n, 2));
    ASSERT_TRUE(vexacfg_test::Drop(*m, 0, 1, 0, kSio, &n, 1));
    ASSERT_TRUE(SaveVexaIni(*m));
  }
  vexacfg_test::TempFolder dir;
  std::unique_ptr<ConfigModel> m;
  vexacfg_test::RecordingNotifier n;
};

TEST_F(Checker, CleanFolderPasses) {
  // An empty file is enough for the checker to count the library of Kind VX20Mst as installed.
  vexacfg_test::WriteAll(dir.file("lib/libVX20Mst.so"), "");
  const CheckRun r = RunChecker(dir.file("cfg"), dir.file("lib"));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("ADA_1  ADA   Id=3,5"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("SIO_1  SIO   Id=1,3,5,7"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("no problems"), std::string::npos) << r.output;
}

TEST_F(Checker, ProblemsAreListed) {
  // A library no one builds; an ID above StlMax; two units on one ID; a gap in the DIO numbers.
  MemIniFile ini(dir.file("cfg/Vexa.ini"));
  ASSERT_TRUE(ini.Load());
  // Kind changes while lib stays empty, so the checker finds no libVX20CMst.so.
  ini.WriteString("BOARD_1", "Kind", "VX20CMst");
  ini.WriteInteger("BOARD_1", "Code", 16);
  // DIO_1's 40 is past the range 1..20 that the message quotes; DIO_2's ID 3 is one that ADA_1
  // already holds in the clean listing.
  for (auto [sec, id] : {std::pair{"DIO_1", "19,40"}, {"DIO_2", "3"}}) {
    ini.WriteInteger(sec, "Board", 1);
    ini.WriteInteger(sec, "Line", 1);
    ini.WriteString(sec, "Id", id);
    ini.WriteString(sec, "Model", "KVD16N");
  }
  // With DIO_3 and DIO_4 absent, DIO_5 is never read; one Board key is enough to make the section
  // exist.
  ini.WriteInteger("DIO_5", "Board", 1);
  ASSERT_TRUE(ini.UpdateFile());
  const CheckRun r = RunChecker(dir.file("cfg"), dir.file("lib"));
  EXPECT_EQ(r.status, 1) << r.output;
  for (const char* text :
       {"libVX20CMst.so is not installed", "\"40\" is not in 1..20", "already used by", "DIO_5: never read"})
    EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
}

// An ID listed twice in one unit is taken once: the unit keeps its head slot, so it is still
// listed (and a save writes it back instead of dropping it).
TEST_F(Checker, IdListedTwiceInOneUnitKeepsTheUnit) {
  MemIniFile ini(dir.file("cfg/Vexa.ini"));
  ASSERT_TRUE(ini.Load());
  // Only the second ID changes: the 3 of the saved list becomes a copy of the first.
  ini.WriteString("SIO_1", "Id", "1,1,5,7");
  ASSERT_TRUE(ini.UpdateFile());
  vexacfg_test::WriteAll(dir.file("lib/libVX20Mst.so"), "");
  const CheckRun r = RunChecker(dir.file("cfg"), dir.file("lib"));
  EXPECT_NE(r.output.find("SIO_1: ID 1 listed twice, skipped"), std::string::npos) << r.output;
  // The listing keeps the ID text as written, duplicate included.
  EXPECT_NE(r.output.find("SIO_1  SIO   Id=1,1,5,7"), std::string::npos) << r.output;
}

TEST_F(Checker, RefusedAndUnreadableFiles) {
  // A readable file whose contents are refused gives 1, as problems do; a folder that does not
  // exist, or a Vexa.ini that is a folder, gives 2.
  vexacfg_test::WriteAll(dir.file("cfg/Vexa.ini"), "[VEXA]\nConfigTool=1\nBoard=9\n");
  CheckRun r = RunChecker(dir.file("cfg"), dir.file("lib"));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Board=9"), std::string::npos) << r.output;
  r = RunChecker(dir.file("nowhere"), dir.file("lib"));
  EXPECT_EQ(r.status, 2) << r.output;
  std::filesystem::remove(dir.file("cfg/Vexa.ini"));
  std::filesystem::create_directory(dir.file("cfg/Vexa.ini"));
  r = RunChecker(dir.file("cfg"), dir.file("lib"));
  EXPECT_EQ(r.status, 2) << r.output;
}

TEST_F(Checker, NonRegularVexaIniIsNotAConfigurationFile) {
  const std::string path = dir.file("cfg/Vexa.ini");
  struct Case {
    const char* kind;
    const char* what;
  };
  // remove_all clears what the previous round made, the regular Vexa.ini from SetUp included; the
  // link to /dev/zero is followed, so it counts as a device.
  for (const Case c : {Case{"fifo", "a FIFO"}, Case{"folder", "a folder"}, Case{"zeroLink", "a device"}}) {
    std::filesystem::remove_all(path);
    const std::string kind = c.kind;
    const int made = kind == "fifo"     ? mkfifo(path.c_str(), 0600)
                     : kind == "folder" ? mkdir(path.c_str(), 0700)
                                        : symlink("/dev/zero", path.c_str());
    ASSERT_EQ(made, 0) << kind;
    const CheckRun r = RunChecker(dir.file("cfg"), dir.file("lib"));
    EXPECT_EQ(r.status, 2) << kind << "\n" << r.output;
    EXPECT_NE(r.output.find(path + ": not a configuration file (" + c.what + ")"), std::string::npos) << kind << "\n"
                                                                                                      << r.output;
  }
}

TEST_F(Checker, TimeOutTimesOutsideWhatLibVexaUsesIsAProblem) {
  vexacfg_test::WriteAll(dir.file("lib/libVX20Mst.so"), "");
  MemIniFile ini(dir.file("cfg/Vexa.ini"));
  ASSERT_TRUE(ini.Load());
  // 100 and 0 are the edges that pass; the checks at the end require that neither of their keys is
  // mentioned at all.
  ini.WriteString("BOARD_1", "TimeOutTimes_1", "1000");
  ini.WriteString("BOARD_1", "TimeOutTimes_2", "-5");
  ini.WriteString("BOARD_1", "TimeOutTimes_3", "100");  // the maximum itself is fine
  ini.WriteString("BOARD_1", "TimeOutTimes_4", "0");
  ASSERT_TRUE(ini.UpdateFile());
  const CheckRun r = RunChecker(dir.file("cfg"), dir.file("lib"));
  EXPECT_EQ(r.status, 1) << r.output;
  const std::string where = dir.file("cfg/Vexa.ini") + " [BOARD_1] ";
  for (const std::string& text :
       {where + "TimeOutTimes_1=1000: above the maximum 100, taken as 100 (line start wait 2000 ms, reply time-out "
                "20000 ms)",
        where + "TimeOutTimes_2=-5: negative, taken as 0"})
    EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
  EXPECT_EQ(r.output.find("TimeOutTimes_3"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("TimeOutTimes_4"), std::string::npos) << r.output;
}

TEST_F(Checker, AKindFindsItsLibraryAsLibVexaLoadsIt) {
  // libVexa loads a Kind in any letter case, with ".dll" in any case; the checker agrees.
  vexacfg_test::WriteAll(dir.file("lib/libVX20Mst.so"), "");
  // The same file is reloaded and rewritten each round, so only Kind differs between runs; every
  // spelling must find libVX20Mst.so.
  for (const char* kind : {"VX20Mst", "VX20Mst.DLL", "vx20mst", "VX20MST.dll"}) {
    MemIniFile ini(dir.file("cfg/Vexa.ini"));
    ASSERT_TRUE(ini.Load());
    ini.WriteString("BOARD_1", "Kind", kind);
    ASSERT_TRUE(ini.UpdateFile());
    const CheckRun r = RunChecker(dir.file("cfg"), dir.file("lib"));
    EXPECT_EQ(r.status, 0) << kind << "\n" << r.output;
    EXPECT_EQ(r.output.find("is not installed"), std::string::npos) << kind << "\n" << r.output;
  }
}

TEST_F(Checker, UnitSectionsAreTheNamesTheReadersForm) {
  // Unit numbers run to 1024 as libVexa reads them, written without leading zeros; the tool
  // reads up to 500. A unit type with any other number is a section no reader reaches.
  vexacfg_test::WriteAll(dir.file("lib/libVX20Mst.so"), "");
  MemIniFile ini(dir.file("cfg/Vexa.ini"));
  ASSERT_TRUE(ini.Load());
  // ADA_1024 is a name the readers form, but only ADA_1 precedes it, so the numbering stops at 1;
  // the others are a number past 1024, a leading zero and a six-digit number.
  for (const char* sec : {"ADA_1024", "ADA_1025", "ADA_01", "ADA_123456"}) ini.WriteInteger(sec, "Board", 1);
  ASSERT_TRUE(ini.UpdateFile());
  const CheckRun r = RunChecker(dir.file("cfg"), dir.file("lib"));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("ADA_1024: never read, the unit numbers of ADA stop at 1 (at most 500)"), std::string::npos)
      << r.output;
  for (const char* sec : {"ADA_1025", "ADA_01", "ADA_123456"})
    EXPECT_NE(
        r.output.find(std::string(sec) + ": never read (the readers write unit numbers 1..1024 without leading zeros)"),
        std::string::npos)
        << sec << "\n"
        << r.output;
}
