// The board part of Vexa.ini as libVexa, the simulator and vexactl all read it.
#include "support/board_part.h"

#include <gtest/gtest.h>

namespace {

// Board 2 names its library with ".dll", the others without: two Kind texts, two numberings
// (vexactl once numbered board 2 as the second board of VX20Mst and showed another board's
// words). Section and key names in any case; what is missing takes its default.
TEST(BoardPart, BoardsAreNumberedInsideTheLibraryTheirKindTextNames) {
  const vexaini::BoardPart part = vexaini::ReadBoardPart(
      "[vexa]\r\nBoard=3\r\n"
      "[BOARD_1]\r\nKind=VX20Mst\r\nStlMax_1=8\r\n"
      "[Board_2]\r\nKind=VX20Mst.dll\r\nLineMax=2\r\nTimeOutTimes_2=7\r\n"
      "[board_3]\r\nkind=vx20mst\r\nID_Address=3\r\n");
  EXPECT_EQ(part.boardCount, 3);
  ASSERT_EQ(part.boards.size(), 3u);
  const vexaini::BoardSection& b1 = part.boards[0];
  const vexaini::BoardSection& b2 = part.boards[1];
  const vexaini::BoardSection& b3 = part.boards[2];
  EXPECT_EQ(b1.kind, "VX20Mst");
  EXPECT_EQ(b2.kind, "VX20Mst.dll");
  EXPECT_EQ(b3.kind, "vx20mst");
  EXPECT_EQ(b1.libBoardNo, 0);
  EXPECT_EQ(b2.libBoardNo, 0) << "a library of its own";
  EXPECT_EQ(b3.libBoardNo, 1) << "board 1's library, names compared without case";
  EXPECT_EQ(b1.stlMax[0], 8);
  EXPECT_EQ(b1.stlMax[1], -1);
  EXPECT_EQ(b2.lineMax, 2);
  EXPECT_EQ(b1.lineMax, 1);
  EXPECT_EQ(b2.timeOutTimes[1], 7);
  EXPECT_EQ(b2.timeOutTimes[0], 1);
  EXPECT_EQ(b3.idAddress, 3);
  EXPECT_EQ(b1.idAddress, 1);
}

TEST(BoardPart, ABoardCountOutsideOneToFourReadsNoBoard) {
  const struct {
    const char* text;
    int count;
  } cases[] = {{"", 0}, {"[VEXA]\r\nBoard=0\r\n", 0}, {"[VEXA]\r\nBoard=-1\r\n", -1}, {"[VEXA]\r\nBoard=5\r\n", 5}};
  for (const auto& c : cases) {
    const vexaini::BoardPart part = vexaini::ReadBoardPart(c.text);
    EXPECT_EQ(part.boardCount, c.count) << c.text;
    EXPECT_TRUE(part.boards.empty()) << c.text;
  }
  EXPECT_EQ(vexaini::ReadBoardPart("[VEXA]\r\nBoard=4\r\n").boards.size(), 4u) << "sections may be missing";
}

}  // namespace
