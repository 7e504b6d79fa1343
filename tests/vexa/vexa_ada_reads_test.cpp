// The analog units over the test board library, whose reads can be made to fail: plain reads
// give the board's code and leave the caller's value as it was, and a command whose channel's
// data word cannot be read is not sent, since its restore would overwrite the channel's output
// with 0.
#include <gtest/gtest.h>

#include <string>

#include "tests/vexa/vexa_child.h"

using vexatest::Nums;
using vexatest::RunInChild;
using vexatest::TempFolder;

namespace {

VEXA_CHILD_BODY(AnalogReadsThatFail) {
  int value = -7;
  uint16_t word = 0xAAAA, output = 0;
  io.Report(Nums({VX(lib, VX_ADA_Open)(1), VX(lib, VX_ADAC_Open)(1), VX(lib, VX_ADA_OutValue)(1, 1, 0x555),
                  VX(lib, VX_OutData)(1, 1, VX_AREA_INPUT, 5, 0x0123)}));
  testutil::SetEnv("VXTEST_INP_FAILS", "1");
  io.Report(Nums({VX(lib, VX_ADA_InValue)(1, 1, &value), value, VX(lib, VX_ADA_InValueFull)(1, 1, &word), word,
                  VX(lib, VX_ADA_InOValue)(1, 1, &value), value, VX(lib, VX_ADA_InOValueFull)(1, 1, &word), word}));
  io.Report(Nums({VX(lib, VX_ADA_PutCmd)(1, 1, 0x4000, 0, &word), word}));
  io.Report(Nums({VX(lib, VX_ADAC_InValue)(1, 1, &value), value, VX(lib, VX_ADAC_OutValue)(1, 1, 0x123)}));
  uint32_t condition = 0x5A5A;
  io.Report(Nums({VX(lib, VX_ADA_GetCondition)(1, &condition), condition}));
  testutil::SetEnv("VXTEST_INP_FAILS", "");
  VX(lib, VX_InData)(1, 1, VX_AREA_OUTPUT, 5, &output);
  io.Report(Nums({output, VX(lib, VX_ADA_InValue)(1, 1, &value), value}));
}

constexpr int kRefused = 3;  // the test board library's code for a read it refuses

TEST(VexaAdaReads, WordsThatCannotBeReadLeaveValuesAndOutputsAsTheyWere) {
  TempFolder folder;
  folder.Write("Vexa.ini",
               "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VXTestBrd\r\nStlMax_1=63\r\nTimeOutTimes_1=0\r\n"
               "[ADA_1]\r\nBoard=1\r\nLine=1\r\nId=5,6\r\n[ADAC_1]\r\nBoard=1\r\nLine=1\r\nId=7\r\n");
  int status = -1;
  const std::string out = RunInChild(folder, "AnalogReadsThatFail", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, Nums({VX_OK, VX_OK, VX_OK, VX_OK}) + "\n" +
                     Nums({kRefused, -7, kRefused, 0xAAAA, kRefused, -7, kRefused, 0xAAAA}) + "\n" +
                     Nums({VX_ERR_TIMEOUT, 0xAAAA}) + "\n" + Nums({VX_ERR_TIMEOUT, -7, VX_ERR_TIMEOUT}) + "\n" +
                     Nums({kRefused, 0x5A5A}) + "\n" + Nums({0x555, VX_OK, 0x123}) + "\n");
}

}  // namespace
