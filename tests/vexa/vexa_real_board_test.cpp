// libVexa over the real VX20Mst board library and virtual board devices: board binding, line
// start-up across processes, the board-level checks, the road of one digital input read and the
// cross-process lock of a digital output unit.
#include <gtest/gtest.h>

#include <string>

#include "support/smphctrl.h"
#include "tests/vexa/real_board_fixture.h"

using vexatest::Contains;
using vexatest::CountOf;
using vexatest::LogTexts;
using vexatest::Nums;
using vexatest::RunInChild;
using vexatest::TempFolder;
using vexatest::VexaChild;

namespace {

using vexatest::kC1CR;
using vexatest::kC2CR;
using vexatest::kDio1;
using vexatest::kLine2;
using vexatest::kScr;
using vexatest::OneBoard;
using vexatest::RealBoardTest;

VEXA_CHILD_BODY(CheckTwoBoardsThenCountErrors) {
  io.Report(Nums({VX(lib, VX_CheckBoard)(1), VX(lib, VX_CheckBoard)(2)}));
  io.WaitParent();
  // Board 2 is held to the 18-function set by its Kind text, yet has every function of the
  // shared library: its register access works.
  uint16_t count = 0;
  io.Report(Nums({VX(lib, VX_GetErrorCount)(2, 2, 0, &count), count}));
}

TEST_F(RealBoardTest, SameKindInOtherCaseLoadsTheLibraryOnceAndNumbersTheSecondBoard) {
  MakeDevice(0, 0);
  MakeDevice(1, 1);
  EnableBoardLog();
  folder.Write("Vexa.ini",
               "[VEXA]\r\nBoard=2\r\n"
               "[Board_1]\r\nKind=VX20Mst\r\nStlMax_1=10\r\nTimeOutTimes_1=0\r\n"
               "[Board_2]\r\nKind=vx20mst\r\nStlMax_1=7\r\nStlMax_2=5\r\nTimeOutTimes_1=0\r\nTimeOutTimes_2=0\r\n");
  VexaChild child(folder, "CheckTwoBoardsThenCountErrors");
  EXPECT_EQ(child.Next(), "0 0");
  // Board 2 is board number 1 inside the library: it was found on the device with switch 1.
  EXPECT_EQ(Dev(0).PeekWord(kScr), 10);
  EXPECT_EQ(Dev(0).PeekWord(kLine2 + kScr), 0);
  EXPECT_EQ(Dev(1).PeekWord(kScr), 7);
  EXPECT_EQ(Dev(1).PeekWord(kLine2 + kScr), 5);
  Dev(1).PokeWord(kLine2 + kC1CR, 0x42);
  child.Release();
  EXPECT_EQ(child.Next(), "0 66");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(Dev(1).PeekWord(kLine2 + kC1CR), 1);

  const auto texts = LogTexts(folder);
  EXPECT_TRUE(Contains(texts, "##    Board(1)-VX20Mst(1) DLL Func: Load: OK"));
  EXPECT_TRUE(Contains(texts, "##    Board(2)-vx20mst(2) DLL Func: Copy form Board(1):OK"));
  EXPECT_TRUE(Contains(texts, "##    Board(2) Open: Ret(0h)"));
  EXPECT_TRUE(Contains(texts, "##    Board(2) Start: Line(2)-Max(5): Ret(0h)"));
  EXPECT_EQ(CountOf(texts, "##    Board(1) DLL Func: UnLoad: OK"), 1);
  EXPECT_EQ(CountOf(texts, "##    Board(2) DLL Func: UnLoad: OK"), 1);
  const auto boardTexts = LogTexts(folder, "VX20MstLog_0000.log");
  EXPECT_EQ(CountOf(boardTexts, "**   ------------------- VX20Mst.dll Service Start -------------------"), 1);
  EXPECT_EQ(CountOf(boardTexts, "**   ------------------- VX20Mst.dll Service Stop -------------------"), 1);
  EXPECT_TRUE(Contains(boardTexts, "**   VX20Mst(1) VX_open"));
  // The last process to unload stopped both boards' lines.
  EXPECT_EQ(Dev(0).PeekWord(kScr), 0);
  EXPECT_EQ(Dev(1).PeekWord(kLine2 + kScr), 0);
}

struct LineStartCase {
  const char* name;
  const char* lineKeys;
  uint32_t openResult;  // DIO Open: 0 when the library came up ready, 4 when not
  uint16_t scr1, scr2;  // SCR of lines 1 and 2 while the process runs
  const char* logLine;  // a line the load must have logged
  const char* notLogged;
};

VEXA_CHILD_BODY(OpenDioAndHold) {
  io.Report(std::to_string(VX(lib, VX_DIO_Open)(1)));
  io.WaitParent();
}

class LineStartTest : public RealBoardTest, public ::testing::WithParamInterface<LineStartCase> {};

TEST_P(LineStartTest, LinesStartAsConfigured) {
  const LineStartCase& c = GetParam();
  MakeDevice(0, 0);
  folder.Write("Vexa.ini", OneBoard(c.lineKeys) + kDio1);
  VexaChild child(folder, "OpenDioAndHold");
  EXPECT_EQ(child.Next(), std::to_string(c.openResult));
  EXPECT_EQ(Dev(0).PeekWord(kScr), c.scr1);
  EXPECT_EQ(Dev(0).PeekWord(kLine2 + kScr), c.scr2);
  child.Release();
  EXPECT_EQ(child.Wait(), 0);
  const auto texts = LogTexts(folder);
  EXPECT_TRUE(Contains(texts, c.logLine)) << c.logLine;
  for (const std::string& t : texts) EXPECT_EQ(t.find(c.notLogged), std::string::npos) << t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineStartTest,
    ::testing::Values(
        // Keys for lines 3 and 4 of a two-line library are ignored, even values it would refuse.
        LineStartCase{"linesBeyondMaxline", "StlMax_1=10\r\nStlMax_3=99\r\nStlMax_4=1\r\nTimeOutTimes_1=0\r\n", 0, 10,
                      0, "##    Board(1) Start: Line(1)-Max(10): Ret(0h)", "Line(3)"},
        LineStartCase{"maxAbove63IsRefused", "StlMax_1=3\r\nStlMax_2=64\r\nTimeOutTimes_1=0\r\nTimeOutTimes_2=0\r\n", 4,
                      3, 0, "##    Board(1) Start: Line(2)-Max(64): Ret(3h)", "Line(3)"},
        LineStartCase{"zeroMaxIsNotStarted", "StlMax_1=63\r\nStlMax_2=0\r\nTimeOutTimes_1=0\r\n", 0, 63, 0,
                      "##    Board(1) Start: Line(1)-Max(63): Ret(0h)", "Start: Line(2)"},
        // No wait before the start for a factor of 0, and none for a negative one (which
        // would otherwise be a wait of weeks).
        LineStartCase{"noWaitFactors", "StlMax_1=4\r\nStlMax_2=9\r\nTimeOutTimes_1=0\r\nTimeOutTimes_2=-3\r\n", 0, 4, 9,
                      "##    Board(1) Start: Line(2)-Max(9): Ret(0h)", "NG"}),
    [](const auto& info) { return std::string(info.param.name); });

// The wait before a line start is TimeOutTimes × 20 ms with the factor capped at 100: two huge
// factors (unbounded, 20 s and about 49.7 days) give 2 s each, so the load ends well within
// the margin below and both lines start.
TEST_F(RealBoardTest, LineStartWaitIsCapped) {
  MakeDevice(0, 0);
  folder.Write("Vexa.ini", OneBoard("StlMax_1=4\r\nStlMax_2=9\r\nTimeOutTimes_1=1000\r\n"
                                    "TimeOutTimes_2=2147483647\r\n") +
                               kDio1);
  VexaChild child(folder, "OpenDioAndHold");
  std::string line;
  ASSERT_TRUE(child.NextWithin(15000, &line)) << "the line start waited beyond its cap";
  EXPECT_EQ(line, "0");
  EXPECT_EQ(Dev(0).PeekWord(kScr), 4);
  EXPECT_EQ(Dev(0).PeekWord(kLine2 + kScr), 9);
  child.Release();
  EXPECT_EQ(child.Wait(), 0);
}

// Stays loaded until released when args[0] is "hold".
VEXA_CHILD_BODY(CheckBoardAndOpenDio) {
  io.Report(Nums({VX(lib, VX_CheckBoard)(1), VX(lib, VX_DIO_Open)(1)}));
  if (!args.empty() && args[0] == "hold") io.WaitParent();
}

TEST_F(RealBoardTest, OnlyTheFirstProcessResetsAndStartsTheLines) {
  MakeDevice(0, 0);
  EnableBoardLog();
  folder.Write("Vexa.ini", OneBoard("StlMax_1=10\r\nStlMax_2=20\r\nTimeOutTimes_1=0\r\nTimeOutTimes_2=0\r\n") + kDio1);
  const std::string startLine1 = "##    Board(1) Start: Line(1)-Max(10): Ret(0h)";
  {
    VexaChild first(folder, "CheckBoardAndOpenDio", {"hold"});
    EXPECT_EQ(first.Next(), "0 0");
    EXPECT_EQ(Dev(0).PeekWord(kScr), 10);
    EXPECT_EQ(Dev(0).PeekWord(kLine2 + kScr), 20);
    // Marks that a reset (words 1..703 := 0) or a start (SCR := StlMax) would overwrite.
    Dev(0).PokeWord(5, 0xABCD);
    Dev(0).PokeWord(kLine2 + 200, 0x1234);
    Dev(0).PokeWord(kScr, 0x33);

    int status = -1;
    const std::string out = RunInChild(folder, "CheckBoardAndOpenDio", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "0 0\n");  // boards opened again, library ready
    EXPECT_EQ(Dev(0).PeekWord(5), 0xABCD);
    EXPECT_EQ(Dev(0).PeekWord(kLine2 + 200), 0x1234);
    EXPECT_EQ(Dev(0).PeekWord(kScr), 0x33);
    EXPECT_EQ(Dev(0).PeekWord(kLine2 + kScr), 20);
    const auto second = LogTexts(folder, "VexaLog_0100.log");
    EXPECT_TRUE(Contains(second, "##    Board(1) Open: Ret(0h)"));
    for (const std::string& t : second) EXPECT_EQ(t.find("Start:"), std::string::npos) << t;
    const auto secondBoard = LogTexts(folder, "VX20MstLog_0100.log");
    EXPECT_TRUE(Contains(secondBoard, "**   VX20Mst(0) VX_open"));
    for (const std::string& t : secondBoard) {
      EXPECT_EQ(t.find("VX_reset"), std::string::npos) << t;
      EXPECT_EQ(t.find("VX_start"), std::string::npos) << t;
    }
    first.Release();
    EXPECT_EQ(first.Wait(), 0);
  }
  // The first process unloaded last: it zero-filled and stopped the lines.
  EXPECT_EQ(Dev(0).PeekWord(5), 0);
  EXPECT_EQ(Dev(0).PeekWord(kScr), 0);
  EXPECT_EQ(Dev(0).PeekWord(kLine2 + kScr), 0);

  // Everyone has unloaded: the next process is the first one again.
  Dev(0).PokeWord(5, 0xABCD);
  VexaChild again(folder, "CheckBoardAndOpenDio", {"hold"});
  EXPECT_EQ(again.Next(), "0 0");
  EXPECT_EQ(Dev(0).PeekWord(5), 0);
  EXPECT_EQ(Dev(0).PeekWord(kScr), 10);
  EXPECT_EQ(Dev(0).PeekWord(kLine2 + kScr), 20);
  again.Release();
  EXPECT_EQ(again.Wait(), 0);
  EXPECT_EQ(CountOf(LogTexts(folder), startLine1), 2);
}

VEXA_CHILD_BODY(BoardChecksStepByStep) {
  io.Report("up");
  io.WaitParent();
  uint16_t w = 0x77;
  io.Report(Nums({VX(lib, VX_InData)(1, 3, 128, 5, &w), w}));
  io.WaitParent();
  uint16_t c1 = 0, c2 = 0, c = 0x77;
  io.Report(Nums({VX(lib, VX_GetErrorCount)(1, 1, 0, &c1), c1, VX(lib, VX_GetErrorCount)(1, 2, 1, &c2), c2}));
  io.Report(Nums({VX(lib, VX_GetErrorCount)(1, 1, 2, &c), c, VX(lib, VX_GetErrorCount)(1, 3, 2, &c),
                  VX(lib, VX_GetErrorCount)(2, 1, 0, &c), VX(lib, VX_GetErrorCount)(0, 1, 0, &c), c}));
}

TEST_F(RealBoardTest, BoardLevelChecksComeBeforeAnyDeviceAccess) {
  MakeDevice(0, 0);
  folder.Write("Vexa.ini", OneBoard("StlMax_1=10\r\nTimeOutTimes_1=0\r\n"));
  VexaChild child(folder, "BoardChecksStepByStep");
  EXPECT_EQ(child.Next(), "up");
  const uint64_t reads = Dev(0).ReadCount();
  child.Release();
  EXPECT_EQ(child.Next(), Nums({VX_ERR_RANGE, 119}));  // line 3 of a two-line board; *data untouched
  EXPECT_EQ(Dev(0).ReadCount(), reads);
  Dev(0).PokeWord(kC1CR, 0x11);
  Dev(0).PokeWord(kLine2 + kC2CR, 0x22);
  const uint64_t writes = Dev(0).WriteCount();
  child.Release();
  EXPECT_EQ(child.Next(), Nums({VX_OK, 0x11, VX_OK, 0x22}));
  // The counters were re-armed with 1; chkNo 2 and the failed checks touched nothing.
  EXPECT_EQ(Dev(0).PeekWord(kC1CR), 1);
  EXPECT_EQ(Dev(0).PeekWord(kLine2 + kC2CR), 1);
  EXPECT_EQ(child.Next(), Nums({VX_ERR_RANGE, 119, VX_ERR_RANGE, VX_ERR_RANGE, VX_ERR_RANGE, 119}));
  EXPECT_EQ(Dev(0).WriteCount(), writes + 2);
  EXPECT_EQ(child.Wait(), 0);
  const auto texts = LogTexts(folder);
  EXPECT_TRUE(Contains(texts, "**   VX_InpData: Board(1)-Line(3)-Area(128)-Id(5)-Data(77h): Ret(3h)"));
  EXPECT_TRUE(Contains(texts, "**   VX_GetErrorCount: Board(1)-Line(1): ChkNo(0): Count(11h): Ret(0h)"));
  EXPECT_TRUE(Contains(texts, "**   VX_GetErrorCount: Board(1)-Line(1): ChkNo(2): Count(77h): Ret(3h)"));
}

// A word the board library cannot read or write gives its code 12, passed on by VX_InData and
// VX_OutData, and VX_InData leaves the caller's word as it was: a stale word is never passed off
// as the input. Area + ID beyond the named areas is still a word of the line.
struct EdgeWordCase {
  const char* name;
  int area, id;
  bool refused;
};
const EdgeWordCase kEdgeWords[] = {
    {"beforeTheWindow", -64, 1, true},
    {"pastTheDevice", 8192, 0, true},
    {"beyondTheNamedAreas", 192, 5, false},
    {"inputArea", VX_AREA_INPUT, 5, false},
};

VEXA_CHILD_BODY(WordsAtTheEdgesOfTheLine) {
  io.Report("up");
  io.WaitParent();
  for (const EdgeWordCase& c : kEdgeWords) {
    uint16_t w = 0x77;
    const uint32_t in = VX(lib, VX_InData)(1, 1, c.area, c.id, &w);
    io.Report(Nums({in, w, VX(lib, VX_OutData)(1, 1, c.area, c.id, 0x600D)}));
  }
  io.WaitParent();  // the device now refuses every read and write
  uint16_t w = 0x77;
  const uint32_t in = VX(lib, VX_InData)(1, 2, VX_AREA_INPUT, 5, &w);
  io.Report(Nums({in, w, VX(lib, VX_OutData)(1, 2, VX_AREA_OUTPUT, 5, 0x600D)}));
}

TEST_F(RealBoardTest, WordsTheBoardRefusesGiveItsCodeAndLeaveTheCallersWord) {
  MakeDevice(0, 0);
  folder.Write("Vexa.ini", OneBoard("StlMax_1=10\r\nTimeOutTimes_1=0\r\n"));
  VexaChild child(folder, "WordsAtTheEdgesOfTheLine");
  EXPECT_EQ(child.Next(), "up");
  for (const EdgeWordCase& c : kEdgeWords)
    if (!c.refused) Dev(0).PokeWord(static_cast<uint32_t>(c.area + c.id), 0x0BAD);
  child.Release();
  for (const EdgeWordCase& c : kEdgeWords) {
    EXPECT_EQ(child.Next(), c.refused ? Nums({12, 0x77, 12}) : Nums({VX_OK, 0x0BAD, VX_OK})) << c.name;
    if (!c.refused) {
      EXPECT_EQ(Dev(0).PeekWord(static_cast<uint32_t>(c.area + c.id)), 0x600D) << c.name;
    }
  }
  Dev(0).SetFailRead(true);
  Dev(0).SetFailWrite(true);
  child.Release();
  EXPECT_EQ(child.Next(), Nums({12, 0x77, 12}));
  EXPECT_EQ(Dev(0).PeekWord(kLine2 + VX_AREA_OUTPUT + 5), 0);
  Dev(0).SetFailRead(false);
  Dev(0).SetFailWrite(false);
  EXPECT_EQ(child.Wait(), 0);
  const auto texts = LogTexts(folder);
  EXPECT_TRUE(Contains(texts, "**   VX_InpData: Board(1)-Line(1)-Area(-64)-Id(1)-Data(77h): Ret(ch)"));
  EXPECT_TRUE(Contains(texts, "**   VX_OutData: Board(1)-Line(1)-Area(8192)-Id(0)-Data(600dh): Ret(ch)"));
}

// A DIO unit on a board that refuses its words: every call gives the board's code 12 and leaves
// the caller's value as it was (a condition of 0 there would read as healthy), and a bit write
// whose word cannot be read writes nothing, so the unit's other outputs keep their values; an
// error count that cannot be read is neither reported as 0 nor reset.
VEXA_CHILD_BODY(DioCallsOnARefusingBoard) {
  io.Report(Nums({VX(lib, VX_DIO_Open)(1), VX(lib, VX_DIO_OutData)(1, 0x00F0)}));
  io.WaitParent();  // reads refused
  uint16_t in = 0x77, back = 0x77;
  int bit = 7, backBit = 7;
  uint32_t condition = 0x77;
  io.Report(Nums({VX(lib, VX_DIO_InData)(1, &in), in, VX(lib, VX_DIO_InOData)(1, &back), back,
                  VX(lib, VX_DIO_InDataBit)(1, 3, &bit), bit, VX(lib, VX_DIO_InODataBit)(1, 4, &backBit), backBit,
                  VX(lib, VX_DIO_GetCondition)(1, &condition), condition, VX(lib, VX_DIO_OutDataBit)(1, 0, 1)}));
  uint16_t count = 0x77;
  io.Report(Nums({VX(lib, VX_GetErrorCount)(1, 1, 0, &count), count}));
  io.WaitParent();  // writes refused, reads served
  io.Report(Nums({VX(lib, VX_DIO_OutData)(1, 0x1234), VX(lib, VX_DIO_OutDataBit)(1, 1, 1)}));
}

TEST_F(RealBoardTest, DioCallsOnARefusingBoardGiveItsCodeAndChangeNothing) {
  MakeDevice(0, 0);
  folder.Write("Vexa.ini", OneBoard("StlMax_1=10\r\nTimeOutTimes_1=0\r\n") + kDio1);
  VexaChild child(folder, "DioCallsOnARefusingBoard");
  EXPECT_EQ(child.Next(), Nums({VX_OK, VX_OK}));
  Dev(0).SetFailRead(true);
  Dev(0).PokeWord(kC1CR, 9);
  child.Release();
  EXPECT_EQ(child.Next(), Nums({12, 0x77, 12, 0x77, 12, 7, 12, 7, 12, 0x77, 12}));
  EXPECT_EQ(Dev(0).PeekWord(VX_AREA_OUTPUT + 5), 0x00F0) << "a bit write must not clear the other outputs";
  EXPECT_EQ(child.Next(), Nums({12, 0x77})) << "an error count that cannot be read";
  EXPECT_EQ(Dev(0).PeekWord(kC1CR), 9) << "and is not reset";
  Dev(0).SetFailRead(false);
  Dev(0).SetFailWrite(true);
  child.Release();
  EXPECT_EQ(child.Next(), Nums({12, 12}));
  Dev(0).SetFailWrite(false);
  EXPECT_EQ(Dev(0).PeekWord(VX_AREA_OUTPUT + 5), 0x00F0);
  EXPECT_EQ(child.Wait(), 0);
}

// The road of one input read: the unit's input word is read at byte 2 * (128 + id + 2048 *
// (line - 1)) of the device and traced with type word 0x2002, which the log's level filters.
struct RoadCase {
  const char* name;
  const char* logLevel;  // VexaLog.ini LOGLEVEL, "" for none (the default level)
  bool traced;
};

VEXA_CHILD_BODY(OpenDioThenReadInput) {
  io.Report(std::to_string(VX(lib, VX_DIO_Open)(1)));
  io.WaitParent();
  uint16_t w = 0;
  io.Report(Nums({VX(lib, VX_DIO_InData)(1, &w), w}));
}

class InputRoadTest : public RealBoardTest, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(InputRoadTest, InDataReadsTheUnitsInputWordOfItsLine) {
  const RoadCase& c = GetParam();
  MakeDevice(0, 0);
  if (*c.logLevel) folder.Write("VexaLog.ini", std::string("[LOG]\r\nLOGLEVEL=") + c.logLevel + "\r\n");
  folder.Write("Vexa.ini", OneBoard("StlMax_1=63\r\nStlMax_2=63\r\nTimeOutTimes_1=0\r\nTimeOutTimes_2=0\r\n") +
                               "[DIO_1]\r\nKind=DIO\r\nBoard=1\r\nLine=2\r\nId=7\r\n");
  VexaChild child(folder, "OpenDioThenReadInput");
  EXPECT_EQ(child.Next(), "0");
  // The unit's input word, poked after the line start cleared the line.
  Dev(0).PokeWord(128 + 7 + kLine2, 0xA5C3);
  Dev(0).PokeWord(128 + 7, 0x1111);           // same ID on line 1
  Dev(0).PokeWord(128 + 8 + kLine2, 0x2222);  // next ID
  child.Release();
  EXPECT_EQ(child.Next(), "0 42435");
  EXPECT_EQ(Dev(0).Header().lastReadOffset, 2 * (128 + 7 + 2048));
  EXPECT_EQ(Dev(0).Header().lastReadBytes, 2);
  EXPECT_EQ(child.Wait(), 0);
  const auto texts = LogTexts(folder);
  EXPECT_EQ(Contains(texts, "**   DIO(1) VX_DIO_InData: InData(a5c3h): Ret(0h)"), c.traced);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputRoadTest,
                         ::testing::Values(RoadCase{"defaultLevel", "", true},
                                           RoadCase{"digitalCallsOnly", "2002H", true},
                                           RoadCase{"allButDigital", "FFFFDF07H", false},
                                           RoadCase{"allButCallLines", "FFFFFF05H", false},
                                           RoadCase{"off", "0H", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two processes use DIO unit 1. While a third party holds the unit's semaphore (as a process
// inside a bit write does), a bit write of the second process waits, and its read-modify-write
// then starts from the word as the holder left it.
VEXA_CHILD_BODY(SetOutputsThenBitZero) {
  io.Report(Nums({VX(lib, VX_DIO_Open)(1), VX(lib, VX_DIO_OutData)(1, 0x00F0)}));
  io.WaitParent();
  io.Report(std::to_string(VX(lib, VX_DIO_OutDataBit)(1, 0, 1)));
  io.WaitParent();
}

VEXA_CHILD_BODY(OpenDioThenBitThree) {
  io.Report(std::to_string(VX(lib, VX_DIO_Open)(1)));
  io.Report("calling");
  io.Report(std::to_string(VX(lib, VX_DIO_OutDataBit)(1, 3, 1)));
}

TEST_F(RealBoardTest, BitWriteWaitsForTheUnitsSemaphore) {
  MakeDevice(0, 0);
  folder.Write("Vexa.ini", OneBoard("StlMax_1=63\r\nTimeOutTimes_1=0\r\n") + kDio1);
  const uint32_t outWord = 64 + 5;
  VexaChild first(folder, "SetOutputsThenBitZero");
  EXPECT_EQ(first.Next(), "0 0");
  EXPECT_EQ(Dev(0).PeekWord(outWord), 0x00F0);

  SmphCtrl holder;
  ASSERT_TRUE(holder.Create("DIO(1)Smph"));
  ASSERT_EQ(holder.Lock(0), platform::kWaitObject0);  // free: nobody is inside a write

  VexaChild second(folder, "OpenDioThenBitThree");
  EXPECT_EQ(second.Next(), "0");  // Open takes no lock
  EXPECT_EQ(second.Next(), "calling");
  std::string early;
  EXPECT_FALSE(second.NextWithin(500, &early)) << "bit write returned while the semaphore was held: " << early;
  // Inside the lock, the holder changes the output word as a bit write of its own would.
  Dev(0).PokeWord(outWord, 0x0F00);
  ASSERT_TRUE(holder.Unlock());
  EXPECT_EQ(second.Next(), "0");
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(Dev(0).PeekWord(outWord), 0x0F08);

  // The first process's semaphore is the same object: it is free again for its bit write.
  first.Release();
  EXPECT_EQ(first.Next(), "0");
  EXPECT_EQ(Dev(0).PeekWord(outWord), 0x0F09);
  ASSERT_EQ(holder.Lock(0), platform::kWaitObject0);
  ASSERT_TRUE(holder.Unlock());
  first.Release();
  EXPECT_EQ(first.Wait(), 0);
}

}  // namespace
