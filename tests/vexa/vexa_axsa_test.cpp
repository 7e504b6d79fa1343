// The axis unit over the test board library, whose reads can be made to fail: a reply word that
// cannot be read matches nothing, even where words read as 0 would (GetStatus expects pair code
// 0 and equal data pair codes, which zero words have), and a condition that cannot be read gives
// the board's code instead of a healthy 0.
#include <gtest/gtest.h>

#include <string>

#include "tests/vexa/vexa_child.h"

using vexatest::Nums;
using vexatest::RunInChild;
using vexatest::TempFolder;
using vexatest::VexaChild;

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

constexpr int kRefused = 3;  // the test board library's code for a read it refuses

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
                     Nums({kRefused, 9}) + "\n" + Nums({VX_OK, 0x0120}) + "\n");
}

// Answer and AnsWith write nothing when they do not get to the JNo's reply: a unit number out of
// range (9), a unit that is not open (2, null out-pointer or not: the unit is looked up first), a
// JNo out of range or a null out-pointer (3). Whenever they look at the reply, matching or not,
// ComErr is written.
struct AnswerCase {
  const char* name;
  int unit, jno;
  bool nullComErr;
  uint32_t result;
  bool written;
};
const AnswerCase kAnswerCases[] = {
    {"unitOutOfRange", 0, 1, false, VX_ERR_NO_UNIT, false},
    {"unitNotOpen", 2, 1, false, VX_ERR_NOT_OPEN, false},
    {"nullComErrOnAUnitNotOpen", 2, 1, true, VX_ERR_NOT_OPEN, false},
    {"jnoZero", 1, 0, false, VX_ERR_RANGE, false},
    {"jnoAboveTheUnit", 1, 2, false, VX_ERR_RANGE, false},
    {"nullComErr", 1, 1, true, VX_ERR_RANGE, false},
    {"replyLookedAt", 1, 1, false, VX_OK, true},
};

VEXA_CHILD_BODY(AxisAnswerOutValues) {
  io.Report(Nums({VX(lib, VX_AXSA_Open)(1), VX(lib, VX_OutData)(1, 1, VX_AREA_STATUS, 5, 0x0120)}));
  for (const AnswerCase& c : kAnswerCases) {
    uint16_t st = 0xAAAA, comErr = 0xCCCC;
    uint16_t* const err = c.nullComErr ? nullptr : &comErr;
    const uint32_t answer = VX(lib, VX_AXSA_Answer)(c.unit, c.jno, &st, err);
    io.Report(Nums({answer, st, comErr}));
    st = 0xAAAA;
    comErr = 0xCCCC;
    int32_t jdata = -7;
    const uint32_t ansWith = VX(lib, VX_AXSA_AnsWith)(c.unit, c.jno, &st, &jdata, err);
    io.Report(Nums({ansWith, st, jdata, comErr}));
  }
}

TEST(VexaAxsaReads, AnswerWritesComErrWheneverItLooksAtTheReply) {
  TempFolder folder;
  folder.Write("Vexa.ini",
               "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VXTestBrd\r\nStlMax_1=63\r\nTimeOutTimes_1=0\r\n"
               "[AXSA_1]\r\nKind=AXSA\r\nBoard=1\r\nLine=1\r\nId=5,6,7\r\n");
  VexaChild child(folder, "AxisAnswerOutValues");
  EXPECT_EQ(child.Next(), Nums({VX_OK, VX_OK}));
  for (const AnswerCase& c : kAnswerCases) {
    // The fresh JNo expects pair code 0, which its zero reply words carry.
    EXPECT_EQ(child.Next(), c.written ? Nums({c.result, 0, 0x0120}) : Nums({c.result, 0xAAAA, 0xCCCC})) << c.name;
    EXPECT_EQ(child.Next(), c.written ? Nums({c.result, 0, 0, 0x0120}) : Nums({c.result, 0xAAAA, -7, 0xCCCC}))
        << c.name;
  }
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
