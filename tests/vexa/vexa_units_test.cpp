// Unit registry, unit configuration and the digital I/O unit over the test board library. Each
// case writes Vexa.ini, runs its exports in an application child that loads libVexa, and checks
// the numbers the exports gave (results and the words they read, in the order called) and the
// lines libVexa logged.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/vexa/vexa_child.h"

using vexatest::Nums;
using vexatest::RunInChild;
using vexatest::TempFolder;

namespace {

std::string BoardIni() {
  return "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VXTestBrd\r\nStlMax_1=63\r\nTimeOutTimes_1=0\r\n";
}

std::string DioSection(int unit, const std::string& ids, int line = 1) {
  return "[DIO_" + std::to_string(unit) + "]\r\nKind=DIO\r\nBoard=1\r\nLine=" + std::to_string(line) + "\r\nId=" + ids +
         "\r\n";
}

bool LogHas(const TempFolder& folder, const std::string& text) {
  return folder.Read("VexaLog_0000.log").find(text) != std::string::npos;
}

// The numbers of every line the child reported, in order.
std::vector<uint32_t> Numbers(const std::string& reported) {
  std::istringstream in(reported);
  std::vector<uint32_t> numbers;
  long long n = 0;
  while (in >> n) numbers.push_back(static_cast<uint32_t>(n));
  return numbers;
}

// ---- Id lists: what VX_DIO_Open makes of a unit's Id key ----

struct IdListCase {
  const char* name;
  std::string ids;
  uint32_t openResult;
  std::string configLine;  // the unit's set-up line in the log ("" when not checked)
};

void PrintTo(const IdListCase& c, std::ostream* os) { *os << c.name; }

std::vector<IdListCase> IdListCases() {
  std::string many;
  for (int i = 0; i < 140; ++i) many += (i ? "," : "") + std::to_string(1 + i % 9);
  return {
      {"EmptyItemSkipped", "5,,6", VX_OK, "DIO(1)-DIO: Board(1)-Line(1)-UseId(1): Id(5)\r\n"},
      {"BlanksBeforeItems", " 7,\t8", VX_OK, "DIO(1)-DIO: Board(1)-Line(1)-UseId(2): Id(7,8)\r\n"},
      {"IdAboveRange", "64", VX_ERR_NO_UNIT, "DIO(1)-DIO: Board(1)-Line(1)-UseId(1): Id(64)\r\n"},
      {"NotANumber", "abc,5", VX_ERR_NO_UNIT, "DIO(1)-DIO: Board(1)-Line(1)-UseId(0): Id()\r\n"},
      {"AllInvalid", "99999,-5,abc", VX_ERR_NO_UNIT, ""},
      {"Empty", "", VX_ERR_NO_UNIT, "UseId(0): Id()\r\n"},
      // 140 entries in 279 characters: cut to 259 characters, of which the first 63 are used.
      {"LongListCut", many, VX_OK, "UseId(63): Id(1,2,3,4,5,6,7,8,9,1,2"},
  };
}

VEXA_CHILD_BODY(OpenDioOne) { io.Report(std::to_string(VX(lib, VX_DIO_Open)(1))); }

class VexaIdLists : public ::testing::TestWithParam<IdListCase> {};

INSTANTIATE_TEST_SUITE_P(Dio, VexaIdLists, ::testing::ValuesIn(IdListCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(VexaIdLists, OpenReadsTheIdList) {
  const IdListCase& c = GetParam();
  TempFolder folder;
  folder.Write("Vexa.ini", BoardIni() + DioSection(1, c.ids));
  int status = -1;
  const std::string out = RunInChild(folder, "OpenDioOne", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Numbers(out), std::vector<uint32_t>{c.openResult});
  if (!c.configLine.empty()) {
    EXPECT_TRUE(LogHas(folder, c.configLine));
  }
}

// ---- Call sequences on digital units ----

struct DioCase {
  const char* name;
  std::string units;                   // the unit sections of Vexa.ini
  const char* body;                    // the child body that makes the calls
  std::vector<uint32_t> expected;      // every number reported, in order
  std::vector<std::string> logged;     // texts the log must hold
  std::vector<std::string> notLogged;  // texts it must not hold
};

void PrintTo(const DioCase& c, std::ostream* os) { *os << c.name; }

// Open and close, unit numbers at and beyond the range ends, OpenEx with and without a
// configuration.
VEXA_CHILD_BODY(OpenCloseCalls) {
  UnitConfig cfg{};
  cfg.kind = VX_KIND_ADA;  // replaced by the export's kind
  cfg.unit = 2;
  cfg.board = 1;
  cfg.line = 1;
  cfg.ids[0] = 9;
  io.Report(Nums({VX(lib, VX_DIO_Open)(1), VX(lib, VX_DIO_Open)(1), VX(lib, VX_DIO_Open)(1024),
                  VX(lib, VX_DIO_Open)(1025), VX(lib, VX_DIO_OpenEx)(&cfg), VX(lib, VX_DIO_OpenEx)(nullptr)}));
  io.Report(Nums(
      {VX(lib, VX_DIO_Close)(2), VX(lib, VX_DIO_Close)(2), VX(lib, VX_DIO_Close)(3), VX(lib, VX_DIO_OutData)(2, 1)}));
  // Unit 1 stays open at unload: the library destroys it.
}

// Output words and bits, their read-back, the inputs and status the peer sets, and null pointers.
VEXA_CHILD_BODY(WordsAndBitsCalls) {
  io.Report(Nums({VX(lib, VX_DIO_Open)(1)}));
  uint16_t w = 0;
  int bit = 42;
  uint32_t cond = 9;
  VX(lib, VX_DIO_OutData)(1, 0x100F0);  // low 16 bits used
  VX(lib, VX_DIO_OutDataBit)(1, 3, 1);
  VX(lib, VX_DIO_InOData)(1, &w);
  io.Report(Nums({w}));
  VX(lib, VX_DIO_OutDataBit)(1, 8, 0x100);  // any non-zero value sets
  VX(lib, VX_DIO_OutDataBit)(1, 4, 0);
  VX(lib, VX_DIO_InOData)(1, &w);
  io.Report(Nums({w}));
  io.Report(Nums({VX(lib, VX_DIO_InDataBit)(1, 16, &bit), bit, VX(lib, VX_DIO_OutDataBit)(1, -1, 1),
                  VX(lib, VX_DIO_InODataBit)(1, 16, &bit)}));
  // Only the first ID is used: the output word went to ID 5, ID 6 is untouched.
  uint16_t id5 = 0, id6 = 0;
  VX(lib, VX_InData)(1, 1, 64, 5, &id5);
  VX(lib, VX_InData)(1, 1, 64, 6, &id6);
  io.Report(Nums({id5, id6}));
  // The peer (here the test board library's memory) sets inputs and status.
  VX(lib, VX_OutData)(1, 1, 128, 5, 0x8001);
  VX(lib, VX_OutData)(1, 1, 0, 5, 0x0203);
  VX(lib, VX_DIO_InData)(1, &w);
  VX(lib, VX_DIO_InDataBit)(1, 15, &bit);
  VX(lib, VX_DIO_GetCondition)(1, &cond);
  io.Report(Nums({w, bit, cond}));
  VX(lib, VX_DIO_InODataBit)(1, 8, &bit);
  io.Report(Nums({bit}));
  io.Report(Nums({VX(lib, VX_DIO_InData)(1, nullptr), VX(lib, VX_DIO_InDataBit)(1, 1, nullptr),
                  VX(lib, VX_DIO_GetCondition)(1, nullptr)}));
}

const DioCase kDioCases[] = {
    {"OpenCloseAndUnitRange",
     DioSection(1, "5") + DioSection(1024, "6"),
     "OpenCloseCalls",
     {VX_OK, VX_ERR_ALREADY_OPEN, VX_OK, VX_ERR_NO_UNIT, VX_OK, VX_ERR_RANGE,  // opens
      VX_OK, VX_ERR_NOT_OPEN, VX_ERR_NOT_OPEN, VX_ERR_NOT_OPEN},               // closes, output
     {"DIO(2)-DIO: Board(1)-Line(1)-UseId(1): Id(9)\r\n", "##    DIO(1024) VX_DIO_Open End: Ret(0h)\r\n"},
     {"++     "}},  // step lines are off at the default level
    {"DigitalWordsAndBits",
     DioSection(1, "5,6"),
     "WordsAndBitsCalls",
     {VX_OK,
      0x00F8u,                                        // after bit 3
      0x01E8u,                                        // after bits 8 and 4
      VX_ERR_RANGE, 42u, VX_ERR_RANGE, VX_ERR_RANGE,  // bit 16 and bit -1; the bit is left alone
      0x01E8u, 0x0000u,                               // IDs 5 and 6
      0x8001u, 1u, 0x0203u,                           // inputs, input bit 15, status
      1u,                                             // read-back bit 8
      VX_ERR_RANGE, VX_ERR_RANGE, VX_ERR_RANGE},      // null pointers
     {"**   DIO(1) VX_DIO_InData: InData(8001h): Ret(0h)\r\n", "**   DIO(1) VX_DIO_OutData: OutData(f0h): Ret(0h)\r\n",
      "**   DIO(1) VX_DIO_InDataBit: BitNo(10h)-InBit(2ah): Ret(3h)\r\n",
      "**   DIO(1) VX_DIO_GetCondition: Condition(203h): Ret(0h)\r\n"},
     {}},
};

class VexaDio : public ::testing::TestWithParam<DioCase> {};

INSTANTIATE_TEST_SUITE_P(Units, VexaDio, ::testing::ValuesIn(kDioCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(VexaDio, CallsGiveTheirResultsAndLogThem) {
  const DioCase& c = GetParam();
  TempFolder folder;
  folder.Write("Vexa.ini", BoardIni() + c.units);
  int status = -1;
  const std::string out = RunInChild(folder, c.body, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Numbers(out), c.expected) << out;
  for (const std::string& text : c.logged) EXPECT_TRUE(LogHas(folder, text)) << text;
  for (const std::string& text : c.notLogged) EXPECT_FALSE(LogHas(folder, text)) << text;
}

}  // namespace
