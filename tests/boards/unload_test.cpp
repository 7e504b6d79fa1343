// Unload across processes: only the last process that has the library loaded zero-fills and
// stops the lines of its open boards.
#include "tests/boards/boards_test_util.h"

namespace {

using boardtest::BoardLibTest;

TEST_F(BoardLibTest, OnlyTheLastProcessToUnloadStopsTheLines) {
  auto& dev = MakeDevice(0, 0);
  testutil::Child first({"hold", "0"});
  testutil::Child second({"hold", "0"});
  ASSERT_TRUE(first.Started() && second.Started());
  ASSERT_EQ(first.ReadLine(), "ready");
  ASSERT_EQ(second.ReadLine(), "ready");
  for (int line = 0; line < 2; ++line) {
    for (int w = 0; w < 704; ++w) dev.PokeWord(line * 2048 + w, 0x1111);
    dev.PokeWord(line * 2048 + 704, line ? 0x0500 : 0x003F);
  }
  ASSERT_EQ(first.Finish(), 0);
  for (int line = 0; line < 2; ++line) {
    EXPECT_EQ(dev.PeekWord(line * 2048 + 704), line ? 0x0500 : 0x003F);
    EXPECT_EQ(dev.PeekWord(line * 2048 + 1), 0x1111);
    EXPECT_EQ(dev.PeekWord(line * 2048 + 703), 0x1111);
  }
  ASSERT_EQ(second.Finish(), 0);
  for (int line = 0; line < 2; ++line) {
    EXPECT_EQ(dev.PeekWord(line * 2048 + 704), 0) << line;
    EXPECT_EQ(dev.PeekWord(line * 2048), 0x1111) << line;  // word 0 is not filled
    for (int w = 1; w <= 703; ++w) ASSERT_EQ(dev.PeekWord(line * 2048 + w), 0) << line << " word " << w;
  }
}

}  // namespace
