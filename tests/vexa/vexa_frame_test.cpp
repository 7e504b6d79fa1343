// Load and unload of libVexa, the board manager and the board-level exports, against the test
// board libraries (VXTestBrd, and VXTestLack which lacks VX_inp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vexa/vexa_child.h"

using vexatest::Contains;
using vexatest::LogTexts;
using vexatest::Nums;
using vexatest::RunInChild;
using vexatest::TempFolder;
using vexatest::VexaChild;

namespace {

using vexatest::kOneTestBoard;

// Each Report call gives one output line, so the parent sees "open <code>" and then "board <code>"
// in that order.
VEXA_CHILD_BODY(OpenDioAndCheckBoard) {
  io.Report("open " + std::to_string(VX(lib, VX_DIO_Open)(1)));
  io.Report("board " + std::to_string(VX(lib, VX_CheckBoard)(1)));
}

TEST(VexaLoad, WithoutVexaIniIsReadyButNoUnitOpens) {
  TempFolder folder;
  int status = -1;
  const std::string out = RunInChild(folder, "OpenDioAndCheckBoard", &status);
  EXPECT_EQ(status, 0);
  // No Vexa.ini is written, so unit 1 is unknown and board 1 lies beyond a count of no boards. The
  // codes are therefore the no-unit and range codes, not the not-ready code that the next test
  // gets.
  EXPECT_EQ(out, "open " + Nums({VX_ERR_NO_UNIT}) + "\nboard " + Nums({VX_ERR_RANGE}) + "\n");
  const auto texts = LogTexts(folder);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts.front(), "##    ---------- Vexa DLL (Vexa.dll) Service Start ----------");
  EXPECT_EQ(texts.back(), "##    ---------- Vexa DLL (Vexa.dll) Service Stop -----------");
  EXPECT_TRUE(Contains(texts, "**   DIO(1)--- VX_DIO_Open"));
  // The log prints results in hex: Ret(9h) is VX_ERR_NO_UNIT, which EveryUnitCallOutsideTheRange
  // counts as 9, and Ret(3h) is VX_ERR_RANGE.
  EXPECT_TRUE(Contains(texts, "##    DIO(1) VX_DIO_Open End: Ret(9h)"));
  EXPECT_TRUE(Contains(texts, "**   VX_CheckBoard: Board(1): Ret(3h)"));
}

// All four results go on one line: DIO unit 1 open, SIO unit 3 open, then the checks of boards 1
// and 5.
VEXA_CHILD_BODY(OpenUnitsAndCheckBoards) {
  io.Report(
      Nums({VX(lib, VX_DIO_Open)(1), VX(lib, VX_SIO_Open)(3), VX(lib, VX_CheckBoard)(1), VX(lib, VX_CheckBoard)(5)}));
}

TEST(VexaLoad, BoardCountAboveFourLeavesTheLibraryNotReady) {
  TempFolder folder;
  folder.Write("Vexa.ini", "[VEXA]\r\nBoard=5\r\n");
  int status = -1;
  const std::string out = RunInChild(folder, "OpenUnitsAndCheckBoards", &status);
  EXPECT_EQ(status, 0);
  // Board 1 lies within the count of five but was never loaded, so it gives the not-loaded code.
  // Board 5 gives the range code, not the not-loaded code.
  EXPECT_EQ(out, Nums({VX_ERR_NOT_READY, VX_ERR_NOT_READY, VX_ERR_NOT_LOADED, VX_ERR_RANGE}) + "\n");
}

VEXA_CHILD_BODY(EveryUnitCallOutsideTheRange) {
  uint16_t w = 0x1234;
  uint32_t c = 0;
  int i = 0;
  int32_t n = 0;
  int32_t j = 0;
  uint8_t bytes[4] = {};
  // The OpenEx variants take their unit number from cfg, so cfg.unit is set to each bad number in
  // the loop.
  UnitConfig cfg{};
  for (int unit : {0, 1025, -1}) {
    cfg.unit = unit;
    // Every unit-level export is called once per bad number: 59 entries, the count the test
    // expects.
    const uint32_t results[] = {
        VX(lib, VX_DIO_Open)(unit),
        VX(lib, VX_DIO_OpenEx)(&cfg),
        VX(lib, VX_DIO_Close)(unit),
        VX(lib, VX_DIO_InData)(unit, &w),
        VX(lib, VX_DIO_InDataBit)(unit, 1, &i),
        VX(lib, VX_DIO_OutData)(unit, 1),
        VX(lib, VX_DIO_OutDataBit)(unit, 1, 1),
        VX(lib, VX_DIO_InOData)(unit, &w),
        VX(lib, VX_DIO_InODataBit)(unit, 1, &i),
        VX(lib, VX_DIO_GetCondition)(unit, &c),
        VX(lib, VX_ADA_Open)(unit),
        VX(lib, VX_ADA_OpenEx)(&cfg),
        VX(lib, VX_ADA_Close)(unit),
        VX(lib, VX_ADA_InValue)(unit, 1, &i),
        VX(lib, VX_ADA_InValueFull)(unit, 1, &w),
        VX(lib, VX_ADA_OutValue)(unit, 1, 1),
        VX(lib, VX_ADA_OutValueFull)(unit, 1, 1),
        VX(lib, VX_ADA_InOValue)(unit, 1, &i),
        VX(lib, VX_ADA_InOValueFull)(unit, 1, &w),
        VX(lib, VX_ADA_SetFilter)(unit, 1, 1, 1, 1),
        VX(lib, VX_ADA_GetFilter)(unit, 1, &i, &i, &i),
        VX(lib, VX_ADA_GetInRange)(unit, 1, &i),
        VX(lib, VX_ADA_GetOutRange)(unit, 1, &i),
        VX(lib, VX_ADA_GetVersion)(unit, &i),
        VX(lib, VX_ADA_PutCmd)(unit, 1, 1, 1, &w),
        VX(lib, VX_ADA_GetCondition)(unit, &c),
        VX(lib, VX_ADAC_Open)(unit),
        VX(lib, VX_ADAC_OpenEx)(&cfg),
        VX(lib, VX_ADAC_Close)(unit),
        VX(lib, VX_ADAC_InValue)(unit, 1, &i),
        VX(lib, VX_ADAC_OutValue)(unit, 1, 1),
        VX(lib, VX_ADAC_SetFilter)(unit, 1, 1),
        VX(lib, VX_ADAC_GetCondition)(unit, &c),
        VX(lib, VX_ENC_Open)(unit),
        VX(lib, VX_ENC_OpenEx)(&cfg),
        VX(lib, VX_ENC_Close)(unit),
        VX(lib, VX_ENC_PutCmd)(unit, 1, 1, 1, &w, &i),
        VX(lib, VX_ENC_GetCondition)(unit, &c),
        VX(lib, VX_AXSA_Open)(unit),
        VX(lib, VX_AXSA_OpenEx)(&cfg),
        VX(lib, VX_AXSA_Close)(unit),
        VX(lib, VX_AXSA_PutCmd)(unit, 1, 1, 1, 1),
        VX(lib, VX_AXSA_Answer)(unit, 1, &w, &w),
        VX(lib, VX_AXSA_AnsWith)(unit, 1, &w, &j, &w),
        VX(lib, VX_AXSA_GetStatus)(unit, 1, &w, &j),
        VX(lib, VX_AXSA_GetCondition)(unit, &c),
        VX(lib, VX_AXSA_PutCmdEx)(unit, 1, 1, 1, 1, &w, &j),
        VX(lib, VX_AXSA_PutForm)(unit, 1, 1, 1, 1),
        VX(lib, VX_AXSA_PutFormEx)(unit, 1, 1, 1, 1, &w, &j),
        VX(lib, VX_SIO_Open)(unit),
        VX(lib, VX_SIO_OpenEx)(&cfg),
        VX(lib, VX_SIO_Close)(unit),
        VX(lib, VX_SIO_Config)(unit, 1, 9600, 8, 0, 1, 4096, 4096),
        VX(lib, VX_SIO_PutData)(unit, 1, bytes, 4, &n, 0),
        VX(lib, VX_SIO_GetData)(unit, 1, bytes, 4, &n, 0),
        VX(lib, VX_SIO_ClearError)(unit, 1),
        VX(lib, VX_SIO_CheckBuffer)(unit, 1, &n),
        VX(lib, VX_SIO_ClearBuffer)(unit, 1),
        VX(lib, VX_SIO_GetCondition)(unit, &c),
    };
    int notNine = 0;
    // notNine counts the results that differ from VX_ERR_NO_UNIT. A report of 0 means every call
    // gave that code.
    for (uint32_t r : results) notNine += r != VX_ERR_NO_UNIT;
    io.Report("unit " + std::to_string(unit) + ": " + std::to_string(sizeof results / sizeof results[0]) + " calls, " +
              std::to_string(notNine) + " not 9");
  }
  // w is an out-value of many calls above. If it still holds 0x1234, none of them wrote it.
  io.Report(w == 0x1234 ? "out-values untouched" : "out-value written");
}

TEST(VexaLoad, UnitNumbersOutsideTheRangeGiveNine) {
  TempFolder folder;
  int status = -1;
  const std::string out = RunInChild(folder, "EveryUnitCallOutsideTheRange", &status);
  EXPECT_EQ(status, 0);
  // Unit 0, unit 1025 and unit -1 are each tried with all 59 calls, so each of the three lines
  // must show 0 results other than 9.
  EXPECT_EQ(out,
            "unit 0: 59 calls, 0 not 9\n"
            "unit 1025: 59 calls, 0 not 9\n"
            "unit -1: 59 calls, 0 not 9\n"
            "out-values untouched\n");
}

// Reports "<args[0]> <VX_CheckBoard(1)>", then stays loaded until released when args[1] is "hold".
VEXA_CHILD_BODY(CheckBoardOne) {
  io.Report(args.at(0) + " " + std::to_string(VX(lib, VX_CheckBoard)(1)));
  // While held, this process stays loaded, so a process started meanwhile is not the first.
  // Release ends the wait and lets it unload.
  if (args.size() > 1 && args[1] == "hold") io.WaitParent();
}

// The empty body still loads and unloads libVexa, and that alone drives the board opens, line
// starts and stops recorded in trace.txt.
VEXA_CHILD_BODY(LoadOnly) {}

TEST(VexaBoards, FirstProcessStartsTheLinesAndLaterOnesDoNot) {
  TempFolder folder;
  folder.Write("Vexa.ini", kOneTestBoard);
  {
    VexaChild first(folder, "CheckBoardOne", {"first", "hold"});
    EXPECT_EQ(first.Next(), "first 0");
    // Trace lines count lines from 0 where the log counts from 1. "start 0 1 20" is the start
    // logged below as Line(2)-Max(20), and each reset comes right before the start of the same
    // line.
    EXPECT_EQ(folder.Read("trace.txt"), "open 0 0 0\nreset 0 0 0\nstart 0 0 10\nreset 0 1 0\nstart 0 1 20\n");

    // The first process is still held here, so this one finds the lines already started.
    VexaChild second(folder, "CheckBoardOne", {"second"});
    EXPECT_EQ(second.Next(), "second 0");
    EXPECT_EQ(second.Wait(), 0);
    // The first process is released only after the second has ended, so the first is the last to
    // unload.
    first.Release();
    EXPECT_EQ(first.Wait(), 0);
  }
  // The second process opened the board but sent no reset and no start.
  EXPECT_EQ(folder.Read("trace.txt"), "open 0 0 0\nreset 0 0 0\nstart 0 0 10\nreset 0 1 0\nstart 0 1 20\nopen 0 0 0\n");

  // Everyone has unloaded: the next process is the first one again.
  int status = -1;
  // Only the trace matters here. The output is dropped, and the trace must gain a full open, reset
  // and start sequence again.
  RunInChild(folder, "LoadOnly", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(folder.Read("trace.txt"),
            "open 0 0 0\nreset 0 0 0\nstart 0 0 10\nreset 0 1 0\nstart 0 1 20\nopen 0 0 0\n"
            "open 0 0 0\nreset 0 0 0\nstart 0 0 10\nreset 0 1 0\nstart 0 1 20\n");
  const auto texts = LogTexts(folder);
  EXPECT_TRUE(Contains(texts, "##    Board(1)-VXTestBrd(1) DLL Func: Load: OK"));
  EXPECT_TRUE(Contains(texts, "##    Board(1) Open: Ret(0h)"));
  EXPECT_TRUE(Contains(texts, "##    Board(1) Start: Line(2)-Max(20): Ret(0h)"));
  EXPECT_TRUE(Contains(texts, "##    Board(1) DLL Func: UnLoad: OK"));
}

VEXA_CHILD_BODY(CheckBoardsTwoAndThree) { io.Report(Nums({VX(lib, VX_CheckBoard)(2), VX(lib, VX_CheckBoard)(3)})); }

TEST(VexaBoards, SameKindInOtherCaseSharesTheLibrary) {
  TempFolder folder;
  folder.Write("Vexa.ini",
               "[VEXA]\r\nBoard=2\r\n[Board_1]\r\nKind=VXTestBrd\r\n[Board_2]\r\nKind=vxtestbrd\r\n"
               "StlMax_1=5\r\nStlMax_3=7\r\nTimeOutTimes_1=0\r\n");
  int status = -1;
  const std::string out = RunInChild(folder, "CheckBoardsTwoAndThree", &status);
  EXPECT_EQ(status, 0);
  // Board 3 lies beyond the count of two boards, so it gives the range code.
  EXPECT_EQ(out, Nums({VX_OK, VX_ERR_RANGE}) + "\n");
  // Board 2 opens as number 1 inside the one loaded library; line 3 is beyond VX_maxline.
  EXPECT_EQ(folder.Read("trace.txt"), "open 0 0 0\nopen 1 0 0\nreset 1 0 0\nstart 1 0 5\n");
  const auto texts = LogTexts(folder);
  // Board 2 takes its functions from board 1's loaded library rather than loading it a second
  // time.
  EXPECT_TRUE(Contains(texts, "##    Board(2)-vxtestbrd(2) DLL Func: Copy form Board(1):OK"));
}

TEST(VexaBoards, KindInAnyLetterCaseLoads) {
  TempFolder folder;
  // A Kind with a file extension and mixed letter case still names the test board library.
  folder.Write("Vexa.ini", "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=vxtestBRD.Dll\r\nTimeOutTimes_1=0\r\n");
  int status = -1;
  const std::string out = RunInChild(folder, "CheckBoardOne", {"board"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "board " + Nums({VX_OK}) + "\n");
  EXPECT_TRUE(Contains(LogTexts(folder), "##    Board(1)-vxtestBRD.Dll(1) DLL Func: Load: OK"));
}

VEXA_CHILD_BODY(OpenCheckAndReadBoardOne) {
  // w starts at 7, so a read that fails leaves 7 in the report.
  uint16_t w = 7;
  io.Report(Nums({VX(lib, VX_DIO_Open)(1), VX(lib, VX_CheckBoard)(1), VX(lib, VX_InData)(1, 1, 128, 1, &w), w}));
}

TEST(VexaBoards, LibraryFailuresLeaveTheLibraryNotReady) {
  struct Case {
    const char* kind;
    const char* ngLine;
  };
  const Case cases[] = {
      {"NoSuchBoardLibrary", "@@   Board(1) DLL Func: Load: NG"},
      {"VXTestLack", "@@   Board(1) DLL Func: Load: NG"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("Vexa.ini", std::string("[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=") + c.kind + "\r\n");
    int status = -1;
    const std::string out = RunInChild(folder, "OpenCheckAndReadBoardOne", &status);
    EXPECT_EQ(status, 0) << c.kind;
    // The DIO open is refused as not ready. The board check and the word read are refused as not
    // loaded, and w keeps its 7.
    EXPECT_EQ(out, Nums({VX_ERR_NOT_READY, VX_ERR_NOT_LOADED, VX_ERR_NOT_LOADED, 7}) + "\n") << c.kind;
    const auto texts = LogTexts(folder);
    EXPECT_TRUE(Contains(texts, c.ngLine)) << c.kind;
    // Ret(100h) is VX_ERR_NOT_LOADED as the log prints it. The logged Data(7h) is the caller's
    // untouched word.
    EXPECT_TRUE(Contains(texts, "**   VX_InpData: Board(1)-Line(1)-Area(128)-Id(1)-Data(7h): Ret(100h)")) << c.kind;
  }
}

VEXA_CHILD_BODY(BoardLevelCalls) {
  uint16_t w = 0;
  unsigned char info[40] = {};
  io.Report(std::to_string(VX(lib, VX_InData)(1, 3, 128, 1, &w)));  // line 3 of a 2-line board
  io.Report(std::to_string(VX(lib, VX_InData)(2, 1, 128, 1, &w)));  // board above the count
  io.Report(std::to_string(VX(lib, VX_OutData)(1, 2, 64, 9, 0xBEEF)));
  io.Report(Nums({VX(lib, VX_InData)(1, 2, 64, 9, &w), w}));
  io.Report(std::to_string(VX(lib, VX_GetErrorCount)(1, 1, 2, &w)));  // chkNo 2
  io.Report(std::to_string(VX(lib, VX_GetErrorCount)(1, 1, 0, &w)));  // no register functions
  // The test board library answers 0x55 as the status LED word and 0xA5 as the first info byte.
  io.Report(Nums({VX(lib, VX_CheckStatusLED)(1, 1, &w), w}));
  io.Report(Nums({VX(lib, VX_BoardInfo)(1, info), info[0]}));
  io.Report(Nums({VX(lib, VX_InData)(1, 1, 128, 1, nullptr), VX(lib, VX_CheckStatusLED)(1, 1, nullptr),
                  VX(lib, VX_BoardInfo)(1, nullptr), VX(lib, VX_GetErrorCount)(1, 1, 0, nullptr)}));
  io.Report(Nums({VX(lib, VX_BeginPeriod)(), VX(lib, VX_EndPeriod)()}));
}

TEST(VexaBoards, BoardLevelChecksInOrder) {
  TempFolder folder;
  folder.Write("Vexa.ini", kOneTestBoard);
  int status = -1;
  const std::string out = RunInChild(folder, "BoardLevelCalls", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, Nums({VX_ERR_RANGE}) + "\n" + Nums({VX_ERR_RANGE}) + "\n" + Nums({VX_OK}) + "\n" +
                     Nums({VX_OK, 0xBEEF}) + "\n" + Nums({VX_ERR_RANGE}) + "\n" + Nums({VX_ERR_NOT_LCX20}) + "\n" +
                     Nums({VX_OK, 0x55}) + "\n" + Nums({VX_OK, 0xA5}) + "\n" +
                     Nums({VX_ERR_RANGE, VX_ERR_RANGE, VX_ERR_RANGE, VX_ERR_RANGE}) + "\n" + Nums({VX_OK, VX_OK}) +
                     "\n");
  const auto texts = LogTexts(folder);
  EXPECT_TRUE(Contains(texts, "**   VX_InpData: Board(1)-Line(2)-Area(64)-Id(9)-Data(beefh): Ret(0h)"));
  EXPECT_TRUE(Contains(texts, "**   VX_GetErrorCount: Board(1)-Line(1): ChkNo(2): Count(beefh): Ret(3h)"));
  EXPECT_TRUE(Contains(texts, "**   VX_CheckStatusLED: Board(1)-Line(1): Status(55h):Ret(0h)"));
  // VX_BeginPeriod and VX_EndPeriod take no board and both return VX_OK.
  EXPECT_TRUE(Contains(texts, "**   VX_BeginPeriod: Ret(0h)"));
}

}  // namespace
