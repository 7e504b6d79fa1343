// libVexa and the VX20Mst board library against the link: an application in a child process
// opens its units through Vexa.ini and talks to the unit models over the virtual boards.
#include <gtest/gtest.h>

#include "sim/link.h"
#include "support/platform/clock.h"
#include "tests/sim/sim_test_util.h"
#include "tests/vexa/vexa_child.h"

namespace {

using vexatest::Nums;

// Reads a DIO unit's inputs until they equal want or two seconds pass; the last value read.
uint16_t WaitForInputs(void* lib, int unit, uint16_t want) {
  uint16_t in = 0;
  for (int i = 0; i < 400; ++i) {
    if (VX(lib, VX_DIO_InData)(unit, &in) != 0 || in == want) break;
    platform::SleepMs(5);
  }
  return in;
}

VEXA_CHILD_BODY(LoopbackAndInputsOnTwoBoards) {
  io.Report(Nums({VX(lib, VX_DIO_Open)(1), VX(lib, VX_DIO_Open)(2)}));
  io.Report(Nums({VX(lib, VX_DIO_OutData)(1, 0x5AA5), WaitForInputs(lib, 1, 0x5AA5)}));
  io.Report(Nums({VX(lib, VX_DIO_OutData)(1, 0x0001), WaitForInputs(lib, 1, 0x0001)}));
  io.Report(Nums({WaitForInputs(lib, 2, 0x1234)}));
  io.Report(Nums({VX(lib, VX_DIO_Close)(1), VX(lib, VX_DIO_Close)(2)}));
}

TEST(VexaLink, DigitalUnitsOnTwoBoardsAnswerThroughLibVexa) {
  vexatest::TempFolder folder;
  // DIO_1 sits on the second board, so its library must find the device whose switch reads 1.
  folder.Write("Vexa.ini", simtest::VexaIni({"VX20Mst", "VX20Mst"}, {{"DIO_1", 2, 2, "7"}, {"DIO_2", 1, 1, "3"}}));
  folder.Write("VexaSim.ini", "[DIO_1]\nLoopback=on\n[DIO_2]\nInput=0x1234\n");
  testutil::SetEnv("VEXA_RUNTIME_DIR", folder.runtime());
  std::string error;
  auto link = sim::Link::Open(folder.path(), {}, &error);
  ASSERT_TRUE(link) << error;
  ASSERT_TRUE(link->Start(&error)) << error;

  int status = -1;
  const std::string out = vexatest::RunInChild(folder, "LoopbackAndInputsOnTwoBoards", &status);
  link->Stop();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, Nums({0, 0}) + "\n" + Nums({0, 0x5AA5}) + "\n" + Nums({0, 1}) + "\n" + Nums({0x1234}) + "\n" +
                     Nums({0, 0}) + "\n");
  // The application started both lines of both boards with IDs up to 8 and, as the last user
  // of the board library, stopped them again at its end.
  EXPECT_EQ(link->BoardImage(2).PeekWord(2048 + wire::kSCR), 0);
  testutil::SetEnv("VEXA_RUNTIME_DIR", "");
}

}  // namespace
