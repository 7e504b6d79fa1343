// Encoder unit model: commands acknowledged with code | 0x80, 16- and 32-bit data, a counter that
// moves with the link cycles, and 32-bit reads that a cycle can tear.
#include <gtest/gtest.h>

#include <functional>

#include "tests/sim/line_fixture.h"

namespace {

class EncModelTest : public simtest::LineFixture {
 protected:
  // The master's command on a channel whose IDs start at `id`: parameter words first, the command
  // word last, one cycle, then the status word.
  uint16_t Command(int id, bool wide, int cmd, int32_t para) {
    if (wide) {
      Out(id + 1, static_cast<uint16_t>(para >> 16));
      Out(id + 2, static_cast<uint16_t>(para));
    } else {
      Out(id + 1, static_cast<uint16_t>(para));
    }
    Out(id, static_cast<uint16_t>(cmd & 0xFF));
    Step();
    return In(id);
  }
  // The master's 32-bit read: high, low, high again until both high words agree. `between` runs
  // after the first high word of each try (a link cycle may fall there).
  int32_t Read32(int id, const std::function<void(int attempt)>& between, int* attempts) {
    for (*attempts = 1;; ++*attempts) {
      const uint16_t high = In(id + 1);
      between(*attempts);
      const uint16_t low = In(id + 2);
      if (In(id + 1) == high) return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | low);
    }
  }
  int32_t Data32(int id) { return static_cast<int32_t>(static_cast<uint32_t>(In(id + 1)) << 16 | In(id + 2)); }
};

TEST_F(EncModelTest, CommandsAreAcknowledgedAndTheirDataShown) {
  Make(4, "ENCA", {1, 2, 3, 4, 5, 6, 7});  // two channels; ID 7 is idle
  struct Case {
    const char* what;
    int cmd;
    int32_t para;
    uint16_t status;
    int32_t data;
  };
  const Case cases[] = {
      {"preset", 0x02, 0x12345678, 0x0082, 0x12345678},
      {"set rate", 0x03, -2, 0x0083, -2},
      {"read counter (one cycle counted)", 0x01, 0, 0x0081, 0x12345676},
      {"read rate; bit 8 of the code dropped", 0x105, 0, 0x0085, -2},
      {"clear", 0x04, 0, 0x0084, 0},
      {"unknown code flagged in bit 8; data unchanged", 0x33, 0, 0x01B3, -2},
      {"code with bit 7 set runs its command", 0x82, 100, 0x0082, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Command(4, true, c.cmd, c.para), c.status) << c.what;
    EXPECT_EQ(Data32(4), c.data) << c.what;
  }
  EXPECT_EQ(In(7), 0) << "idle ID";
  // The same code again is no new command: the echo of the first answers at once.
  EXPECT_EQ(Command(4, true, 0x82, 5000), 0x0082);
  EXPECT_EQ(Data32(4), 98) << "not preset again; one cycle counted";
  // Channel 1 was not touched: its counter and rate are still 0.
  Step();
  EXPECT_EQ(Data32(1), 0);
}

TEST_F(EncModelTest, SixteenBitModelShowsTheSignedLowWord) {
  Make(4, "enc", {20, 21, 22, 23, 24});  // "ENC" in any case: two IDs per channel, two channels
  EXPECT_EQ(Command(22, false, 0x02, -2), 0x0082);
  EXPECT_EQ(In(23), 0xFFFE);
  EXPECT_EQ(Command(22, false, 0x03, 3), 0x0083);
  EXPECT_EQ(In(23), 3);
  EXPECT_EQ(Command(22, false, 0x01, 0), 0x0081);
  EXPECT_EQ(In(23), 0x0001) << "-2 + 3 wraps through 0";
  EXPECT_EQ(In(24), 0) << "the fifth ID is idle";
  std::string error;
  EXPECT_FALSE(sim::MakeUnitModel({4, 1, "ENC", 1, 2, {5}}, &error));
  EXPECT_NE(error.find("2 IDs"), std::string::npos) << error;
  EXPECT_FALSE(sim::MakeUnitModel({4, 1, "ENCA", 1, 2, {5, 6}}, &error));
  EXPECT_FALSE(sim::MakeUnitModel({4, 1, "", 1, 2, {5, 6}}, &error)) << "the default model is ENCA";
}

TEST_F(EncModelTest, CounterMovesWithTheCyclesAndACycleCanTearA32BitRead) {
  Make(4, "ENCA", {1, 2, 3});
  Set("counter", "0xFFFF");
  Set("rate1", "1");
  EXPECT_EQ(Command(1, true, 0x01, 0), 0x0081);
  EXPECT_EQ(Data32(1), 0x10000);
  Step(9);
  EXPECT_EQ(Data32(1), 0x10009);

  // A carry into the high word between the reads: high 0, low 0 would read as 0.
  Set("counter", "0xFFFE");
  Step();
  ASSERT_EQ(Data32(1), 0xFFFF);
  int attempts = 0;
  const int32_t value = Read32(
      1,
      [this](int attempt) {
        if (attempt == 1) Step();
      },
      &attempts);
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(value, 0x10000);

  // torn=on: the high word changes with every cycle, so any read spanning a cycle is retried and
  // the value accepted is always one cycle's snapshot.
  Set("torn", "on");
  Set("counter", "0");
  Set("rate", "5");
  Step();
  const int32_t first = Data32(1);
  EXPECT_EQ(first, 0x10005);
  const int32_t torn = Read32(
      1,
      [this](int attempt) {
        if (attempt <= 3) Step();
      },
      &attempts);
  EXPECT_EQ(attempts, 4);
  EXPECT_EQ(torn, first + 3 * 0x10005);
}

TEST_F(EncModelTest, SlowUnitAcknowledgesLateAndSilentUnitNever) {
  Make(4, "ENCA", {1, 2, 3});
  Step();
  EXPECT_EQ(In(1), 0x0080) << "the power-up word is taken as command 0";
  Set("delay", "2");
  EXPECT_EQ(Command(1, true, 0x02, 7), 0x0080);
  Step();
  EXPECT_EQ(In(1), 0x0080);
  Step();
  EXPECT_EQ(In(1), 0x0082);
  EXPECT_EQ(Data32(1), 7);
  Set("slow", "0");
  Set("silent", "on");
  Set("status", "0x40");
  EXPECT_EQ(Command(1, true, 0x04, 0), 0x0082);
  Step(20);
  EXPECT_EQ(In(1), 0x0082);
  EXPECT_EQ(Stat(1), 0) << "a silent unit does not write its status either";
  Set("silent", "off");
  Step();
  EXPECT_EQ(In(1), 0x0084);
  EXPECT_EQ(Stat(1), 0x40);
  EXPECT_EQ(Stat(3), 0x40);
}

}  // namespace
