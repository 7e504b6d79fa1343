// libVexa over four boards of four kinds on the link simulator: VX20Mst (40 functions, two
// lines), VX20eMst (35 functions, line 2 at word 1024, switch in GNC word 6), MVXMst (40
// functions, one line, per-word access of length 1) and VXMst02 (first generation, 18 functions,
// started through its line control word 0). Each board is opened through its own library, the
// first process starts every line, DIO units on each board answer with the simulator's inputs,
// and the last process stops each board's lines its own way. The test steps the link by hand.
#include <gtest/gtest.h>

#include <string>

#include "sim/link.h"
#include "tests/sim/sim_test_util.h"
#include "tests/vexa/vexa_child.h"

namespace {

using vexatest::Nums;

struct BoardLine {
  int board;             // 1-based, as in Vexa.ini
  uint32_t controlWord;  // where the line's control word lies in the board's device
  const char* unit;      // DIO unit on that line
};

// Every line of the four boards: VX20Mst 704 and 2048 + 704; VX20eMst 704 and 1024 + 704;
// MVXMst 704; VXMst02 words 0 and 2048.
const BoardLine kLines[] = {
    {1, 704, "DIO_1"}, {1, 2048 + 704, nullptr}, {2, 704, nullptr},  {2, 1024 + 704, "DIO_2"},
    {3, 704, "DIO_3"}, {4, 0, nullptr},          {4, 2048, "DIO_4"},
};

// Loads libVexa (which opens and starts every board), then, once released, reads DIO_1..4.
VEXA_CHILD_BODY(ReadEveryBoardsUnitWhenReleased) {
  io.Report("loaded");
  io.WaitParent();  // the test runs link cycles now
  for (int unit = 1; unit <= 4; ++unit) {
    uint16_t in = 0;
    io.Report(Nums({VX(lib, VX_DIO_Open)(unit), VX(lib, VX_DIO_InData)(unit, &in), in, VX(lib, VX_DIO_Close)(unit)}));
  }
}

TEST(VexaFamily, FourBoardsOfFourKindsEachOpenedStartedAndStoppedTheirOwnWay) {
  vexatest::TempFolder folder;
  folder.Write(
      "Vexa.ini",
      simtest::VexaIni({"VX20Mst", "VX20eMst", "MVXMst", "VXMst02"},
                       {{"DIO_1", 1, 1, "3"}, {"DIO_2", 2, 2, "5"}, {"DIO_3", 3, 1, "7"}, {"DIO_4", 4, 2, "2"}}));
  folder.Write("VexaSim.ini",
               "[DIO_1]\nInput=0x1111\n[DIO_2]\nInput=0x2222\n[DIO_3]\nInput=0x3333\n[DIO_4]\nInput=0x4444\n");
  testutil::SetEnv("VEXA_RUNTIME_DIR", folder.runtime());
  std::string error;
  auto link = sim::Link::Open(folder.path(), {}, &error);
  ASSERT_TRUE(link) << error;

  vexatest::VexaChild child(folder, "ReadEveryBoardsUnitWhenReleased");
  ASSERT_EQ(child.Next(), "loaded");
  // The first process opened every board through its library and started every line with
  // StlMax 8.
  for (const BoardLine& l : kLines)
    EXPECT_EQ(link->BoardImage(l.board).PeekWord(l.controlWord), 8) << "board " << l.board << " word " << l.controlWord;
  ASSERT_TRUE(link->RunCycles(2));
  child.Release();
  EXPECT_EQ(child.Next(), Nums({0, 0, 0x1111, 0}));
  EXPECT_EQ(child.Next(), Nums({0, 0, 0x2222, 0}));
  EXPECT_EQ(child.Next(), Nums({0, 0, 0x3333, 0}));
  EXPECT_EQ(child.Next(), Nums({0, 0, 0x4444, 0}));
  EXPECT_EQ(child.Wait(), 0);
  // The last process stopped every line: SCR 0 on the second generation, control word 0 and
  // status word 0 on the first.
  for (const BoardLine& l : kLines)
    EXPECT_EQ(link->BoardImage(l.board).PeekWord(l.controlWord), 0) << "board " << l.board << " word " << l.controlWord;
  EXPECT_EQ(link->BoardImage(4).PeekWord(2048 + 1024), 0);
  // A stopped line is frozen; on the first generation it is the line control word that runs it.
  ASSERT_TRUE(link->Set("DIO_4", "input", "0x4545", &error)) << error;
  ASSERT_TRUE(link->RunCycles(2));
  EXPECT_EQ(link->BoardImage(4).PeekWord(2048 + 128 + 2), 0);  // the stop zero-filled it
  link->BoardImage(4).PokeWord(2048, 63);
  ASSERT_TRUE(link->RunCycles(1));
  EXPECT_EQ(link->BoardImage(4).PeekWord(2048 + 128 + 2), 0x4545);
  testutil::SetEnv("VEXA_RUNTIME_DIR", "");
}

}  // namespace
