// Unit registry, unit configuration and the digital I/O unit over the test board library.
#include <gtest/gtest.h>

#include <string>

#include "tests/vexa/vexa_child.h"

using vexatest::RunInChild;
using vexatest::Nums;
using vexatest::TempFolder;

namespace {

std::string BoardIni() {
  return "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VXTestBrd\r\nStlMax_1=63\r\nTimeOutTimes_1=0\r\n";
}

std::string DioSection(int unit, const std::string& ids, int line = 1) {
  return "[DIO_" + std::to_string(unit) + "]\r\nKind=DIO\r\nBoard=1\r\nLine=" + std::to_string(line) +
         "\r\nId=" + ids + "\r\n";
}

bool LogHas(const TempFolder& folder, const std::string& text) {
  return folder.Read("VexaLog_0000.log").find(text) != std::string::npos;
}

TEST(VexaUnits, IdListParsing) {
  struct Case {
    std::string ids;
    uint32_t openResult;
    std::string configLine;  // the unit's set-up line in the log ("" when not checked)
  };
  std::string many;
  for (int i = 0; i < 140; ++i) many += (i ? "," : "") + std::to_string(1 + i % 9);
  const Case cases[] = {
      {"5,,6", 0, "DIO(1)-DIO: Board(1)-Line(1)-UseId(1): Id(5)\r\n"},
      {" 7,\t8", 0, "DIO(1)-DIO: Board(1)-Line(1)-UseId(2): Id(7,8)\r\n"},
      {"64", 9, "DIO(1)-DIO: Board(1)-Line(1)-UseId(1): Id(64)\r\n"},
      {"abc,5", 9, "DIO(1)-DIO: Board(1)-Line(1)-UseId(0): Id()\r\n"},
      {"99999,-5,abc", 9, ""},
      {"", 9, "UseId(0): Id()\r\n"},
      // 140 entries in 279 characters: cut to 259 characters, of which the first 63 are used.
      {many, 0, "UseId(63): Id(1,2,3,4,5,6,7,8,9,1,2"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("Vexa.ini", BoardIni() + DioSection(1, c.ids));
    int status = -1;
    const std::string out = RunInChild(folder, [](void* lib, const auto& report) {
      report(std::to_string(VX(lib, VX_DIO_Open)(1)));
    }, &status);
    EXPECT_EQ(status, 0) << c.ids;
    EXPECT_EQ(out, std::to_string(c.openResult) + "\n") << c.ids;
    if (!c.configLine.empty()) {
      EXPECT_TRUE(LogHas(folder, c.configLine)) << c.ids;
    }
  }
}

TEST(VexaUnits, OpenCloseAndUnitRange) {
  TempFolder folder;
  folder.Write("Vexa.ini", BoardIni() + DioSection(1, "5") + DioSection(1024, "6"));
  int status = -1;
  const std::string out = RunInChild(folder, [](void* lib, const auto& report) {
    UnitConfig cfg{};
    cfg.kind = VX_KIND_ADA;  // replaced by the export's kind
    cfg.unit = 2;
    cfg.board = 1;
    cfg.line = 1;
    cfg.ids[0] = 9;
    report(Nums({VX(lib, VX_DIO_Open)(1), VX(lib, VX_DIO_Open)(1), VX(lib, VX_DIO_Open)(1024),
                 VX(lib, VX_DIO_Open)(1025), VX(lib, VX_DIO_OpenEx)(&cfg), VX(lib, VX_DIO_OpenEx)(nullptr)}));
    report(Nums({VX(lib, VX_DIO_Close)(2), VX(lib, VX_DIO_Close)(2), VX(lib, VX_DIO_Close)(3),
                 VX(lib, VX_DIO_OutData)(2, 1)}));
    // Unit 1 stays open at unload: the library destroys it.
  }, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "0 1 0 9 0 3\n0 2 2 2\n");
  EXPECT_TRUE(LogHas(folder, "DIO(2)-DIO: Board(1)-Line(1)-UseId(1): Id(9)\r\n"));
  EXPECT_TRUE(LogHas(folder, "++     ") == false);  // step lines are off at the default level
  EXPECT_TRUE(LogHas(folder, "##    DIO(1024) VX_DIO_Open End: Ret(0h)\r\n"));
}

TEST(VexaUnits, DigitalWordsAndBits) {
  TempFolder folder;
  folder.Write("Vexa.ini", BoardIni() + DioSection(1, "5,6"));
  int status = -1;
  const std::string out = RunInChild(folder, [](void* lib, const auto& report) {
    auto r = [](uint32_t v) { return std::to_string(v); };
    report(r(VX(lib, VX_DIO_Open)(1)));
    uint16_t w = 0;
    int bit = 42;
    uint32_t cond = 9;
    VX(lib, VX_DIO_OutData)(1, 0x100F0);  // low 16 bits used
    VX(lib, VX_DIO_OutDataBit)(1, 3, 1);
    VX(lib, VX_DIO_InOData)(1, &w);
    report("after bit 3: " + r(w));
    VX(lib, VX_DIO_OutDataBit)(1, 8, 0x100);  // any non-zero value sets
    VX(lib, VX_DIO_OutDataBit)(1, 4, 0);
    VX(lib, VX_DIO_InOData)(1, &w);
    report("after bits 8, 4: " + r(w));
    report("bit 16: " + Nums({VX(lib, VX_DIO_InDataBit)(1, 16, &bit), bit, VX(lib, VX_DIO_OutDataBit)(1, -1, 1),
                              VX(lib, VX_DIO_InODataBit)(1, 16, &bit)}));
    // Only the first ID is used: the output word went to ID 5, ID 6 is untouched.
    uint16_t id5 = 0, id6 = 0;
    VX(lib, VX_InData)(1, 1, 64, 5, &id5);
    VX(lib, VX_InData)(1, 1, 64, 6, &id6);
    report("ids: " + r(id5) + " " + r(id6));
    // The peer (here the test board library's memory) sets inputs and status.
    VX(lib, VX_OutData)(1, 1, 128, 5, 0x8001);
    VX(lib, VX_OutData)(1, 1, 0, 5, 0x0203);
    VX(lib, VX_DIO_InData)(1, &w);
    VX(lib, VX_DIO_InDataBit)(1, 15, &bit);
    VX(lib, VX_DIO_GetCondition)(1, &cond);
    report("in: " + r(w) + " " + r(bit) + " " + r(cond));
    VX(lib, VX_DIO_InODataBit)(1, 8, &bit);
    report("read-back bit 8: " + r(bit));
    report("null: " + Nums({VX(lib, VX_DIO_InData)(1, nullptr), VX(lib, VX_DIO_InDataBit)(1, 1, nullptr),
                            VX(lib, VX_DIO_GetCondition)(1, nullptr)}));
  }, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "0\nafter bit 3: 248\nafter bits 8, 4: 488\nbit 16: 3 42 3 3\nids: 488 0\n"
            "in: 32769 1 515\nread-back bit 8: 1\nnull: 3 3 3\n");
  EXPECT_TRUE(LogHas(folder, "**   DIO(1) VX_DIO_InData: InData(8001h): Ret(0h)\r\n"));
  EXPECT_TRUE(LogHas(folder, "**   DIO(1) VX_DIO_OutData: OutData(f0h): Ret(0h)\r\n"));
  EXPECT_TRUE(LogHas(folder, "**   DIO(1) VX_DIO_InDataBit: BitNo(10h)-InBit(2ah): Ret(3h)\r\n"));
  EXPECT_TRUE(LogHas(folder, "**   DIO(1) VX_DIO_GetCondition: Condition(203h): Ret(0h)\r\n"));
}

}  // namespace
