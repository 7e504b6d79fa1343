// The encoder unit's 32-bit data over the test board library, whose VXTEST_TORN setting moves
// the high data word after each of a given number of reads: libVexa reads high, low and high
// again, and again while the two high words differ, so it never returns a value put together
// from two different high words.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/vexa/vexa_child.h"

using vexatest::Nums;
using vexatest::RunInChild;
using vexatest::TempFolder;

namespace {

// One ENCA channel on IDs 1 (command, status), 2 (data high), 3 (data low); a 200 ms time-out.
const char kIni[] =
    "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VXTestBrd\r\nStlMax_1=63\r\nTimeOutTimes_1=1\r\n"
    "[ENC_1]\r\nKind=ENCA\r\nBoard=1\r\nLine=1\r\nId=1,2,3\r\n";

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct TornRead {
  std::string reply;  // result, status and data of VX_ENC_PutCmd
  long high = -1;     // the high data word after the call
  long ms = -1;       // how long the call took
  bool okLogged = false, ngLogged = false;
};

// In the application: the unit's words as an acknowledged read command (0x01) left them, the
// high data word moving after each of its next args[0] reads, then one VX_ENC_PutCmd.
VEXA_CHILD_BODY(EncoderReadWhileTorn) {
  const auto put = VX(lib, VX_OutData);
  put(1, 1, VX_AREA_INPUT, 1, 0x0081);
  put(1, 1, VX_AREA_INPUT, 2, 0x0010);
  put(1, 1, VX_AREA_INPUT, 3, 0x5678);
  if (VX(lib, VX_ENC_Open)(1) != VX_OK) return io.Report("open failed");
  testutil::SetEnv("VXTEST_TORN", "2 " + args.at(0));
  uint16_t st = 0xBEEF;
  int data = -777;
  const int64_t start = NowMs();
  const uint32_t r = VX(lib, VX_ENC_PutCmd)(1, 1, 0x01, 0, &st, &data);
  const int64_t ms = NowMs() - start;
  testutil::SetEnv("VXTEST_TORN", "");
  uint16_t high = 0;
  VX(lib, VX_InData)(1, 1, VX_AREA_INPUT, 2, &high);
  io.Report(Nums({r, st, data}));
  io.Report(Nums({high, ms}));
  VX(lib, VX_ENC_Close)(1);
}

// One VX_ENC_PutCmd of EncoderReadWhileTorn in its own folder.
TornRead ReadWhileTorn(long tornReads) {
  TempFolder folder;
  folder.Write("Vexa.ini", kIni);
  folder.Write("VexaLog.ini", "[LOG]\r\nLOGLEVEL=FFFFFF1FH\r\n");
  int status = -1;
  const std::string out = RunInChild(folder, "EncoderReadWhileTorn", {std::to_string(tornReads)}, &status);
  EXPECT_EQ(status, 0);
  TornRead t;
  const size_t nl = out.find('\n');
  t.reply = out.substr(0, nl);
  if (nl != std::string::npos) std::sscanf(out.c_str() + nl + 1, "%ld %ld", &t.high, &t.ms);
  const std::string log = folder.Read("VexaLog_0000.log");
  t.okLogged = log.find("ENC(1): waitData: OK: Ch(1)-Status(81h)-Data(1332856)") != std::string::npos;
  t.ngLogged = log.find("ENC(1): waitData: NG: Ch(1)") != std::string::npos;
  return t;
}

TEST(VexaEncTornRead, ReadIsRepeatedUntilTwoEqualHighWordsFrameTheLowWord) {
  // Reads of the high word: 0x10 and 0x11 (torn), 0x12 and 0x13 (torn), 0x14 and 0x14.
  const TornRead t = ReadWhileTorn(4);
  EXPECT_EQ(t.reply, Nums({VX_OK, 0x81, 0x00145678}));
  EXPECT_EQ(t.high, 0x14) << "read four times, not more";
  EXPECT_TRUE(t.okLogged);
}

TEST(VexaEncTornRead, DataThatNeverHoldStillTimeOutWithOutValuesUntouched) {
  const TornRead t = ReadWhileTorn(1000000000);
  EXPECT_EQ(t.reply, Nums({VX_ERR_TIMEOUT, 0xBEEF, -777}));
  EXPECT_GE(t.ms, 200);
  EXPECT_LT(t.ms, 10000);
  EXPECT_TRUE(t.ngLogged);
  EXPECT_FALSE(t.okLogged);
}

}  // namespace
