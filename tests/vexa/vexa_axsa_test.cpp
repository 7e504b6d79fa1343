// The axis unit over the test board library, whose reads can be made to fail: a reply word that
// cannot be read matches nothing, even where words read as 0 would (GetStatus expects pair code
// 0 and equal data pair codes, which zero words have).
#include <gtest/gtest.h>

#include <string>

#include "tests/vexa/vexa_child.h"

using vexatest::Nums;
using vexatest::RunInChild;
using vexatest::TempFolder;

namespace {

VEXA_CHILD_BODY(AxisRepliesThatCannotBeRead) {
  uint16_t st = 0xAAAA, comErr = 0xCCCC;
  int32_t jdata = -7;
  uint32_t condition = 9;
  io.Report(Nums({VX(lib, VX_AXSA_Open)(1), VX(lib, VX_OutData)(1, 1, VX_AREA_STATUS, 5, 0x0120)}));
  // Readable zero words: the unit's state reads as pair code 0 throughout.
  io.Report(Nums({VX(lib, VX_AXSA_GetStatus)(1, 1, &st, &jdata), st, jdata}));
  st = 0xAAAA;
  jdata = -7;
  testutil::SetEnv("VXTEST_INP_FAILS", "1");
  io.Report(Nums({VX(lib, VX_AXSA_GetStatus)(1, 1, &st, &jdata), st, jdata}));
  io.Report(Nums({VX(lib, VX_AXSA_PutCmd)(1, 1, 0x21, 0, 0)}));
  io.Report(Nums({VX(lib, VX_AXSA_Answer)(1, 1, &st, &comErr), st, comErr}));
  comErr = 0xCCCC;
  io.Report(Nums({VX(lib, VX_AXSA_AnsWith)(1, 1, &st, &jdata, &comErr), st, jdata, comErr}));
  // A read command expects pair code 0, which zero words would carry.
  io.Report(Nums({VX(lib, VX_AXSA_PutCmdEx)(1, 1, 0x21, 0, 0, &st, &jdata), st, jdata}));
  io.Report(Nums({VX(lib, VX_AXSA_GetCondition)(1, &condition), condition}));
  testutil::SetEnv("VXTEST_INP_FAILS", "");
  io.Report(Nums({VX(lib, VX_AXSA_GetCondition)(1, &condition), condition}));
}

TEST(VexaAxsaReads, ReplyWordsThatCannotBeReadDoNotMatch) {
  TempFolder folder;
  folder.Write("Vexa.ini",
               "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VXTestBrd\r\nStlMax_1=63\r\nTimeOutTimes_1=0\r\n"
               "[AXSA_1]\r\nKind=AXSA\r\nBoard=1\r\nLine=1\r\nId=5,6,7\r\n");
  int status = -1;
  const std::string out = RunInChild(folder, "AxisRepliesThatCannotBeRead", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, Nums({VX_OK, VX_OK}) + "\n" + Nums({VX_OK, 0, 0}) + "\n" + Nums({VX_ERR_PAIR_CODE, 0xAAAA, -7}) +
                     "\n" + Nums({VX_OK}) + "\n" + Nums({VX_ERR_PAIR_CODE, 0xAAAA, 0}) + "\n" +
                     Nums({VX_ERR_PAIR_CODE, 0xAAAA, -7, 0}) + "\n" + Nums({VX_ERR_TIMEOUT, 0xAAAA, -7}) + "\n" +
                     Nums({VX_OK, 0}) + "\n" + Nums({VX_OK, 0x0120}) + "\n");
}

}  // namespace
