// Unload across processes: only the last process that has the library loaded zero-fills and
// stops the lines of its open boards, also when several processes end at once.
#include <memory>
#include <string>
#include <vector>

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

// Four processes that have board 0 open end at once (their stdin closed within microseconds of
// each other), many times over: every time the last of them zero-fills and stops both lines.
TEST_F(BoardLibTest, FourProcessesEndingTogetherLeaveTheLinesStopped) {
  constexpr int kRepetitions = 25;
  constexpr int kProcesses = 4;
  auto& dev = MakeDevice(0, 0);
  std::string failures;
  for (int rep = 0; rep < kRepetitions; ++rep) {
    std::vector<std::unique_ptr<testutil::Child>> children;
    for (int p = 0; p < kProcesses; ++p)
      children.push_back(std::make_unique<testutil::Child>(std::vector<std::string>{"hold", "0"}));
    for (auto& c : children) ASSERT_EQ(c->ReadLine(), "ready") << "repetition " << rep;
    for (int line = 0; line < 2; ++line) {
      dev.PokeWord(line * 2048 + 5, 0x0005);
      dev.PokeWord(line * 2048 + 704, 0x003F);
    }
    for (auto& c : children) c->CloseStdin();
    for (auto& c : children) ASSERT_EQ(c->Wait(), 0) << "repetition " << rep;
    for (int line = 0; line < 2; ++line)
      if (dev.PeekWord(line * 2048 + 704) != 0 || dev.PeekWord(line * 2048 + 5) != 0)
        failures += " " + std::to_string(rep) + "(line " + std::to_string(line) + ")";
  }
  EXPECT_EQ(failures, "") << "repetitions that left a line started or its memory set";
}

}  // namespace
