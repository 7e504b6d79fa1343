// Compact analog unit model: input select and output write over one word pair, and how it takes
// the word forms that collide.
#include <gtest/gtest.h>

#include "tests/sim/line_fixture.h"

namespace {

class AdacModelTest : public simtest::LineFixture {
 protected:
  void SetUp() override {
    LineFixture::SetUp();
    Make(6, "ADAC", {12});
    Set("input1", "0x111");
    Set("input2", "0x222");
    Set("input3", "0x3A6");  // bit 1 set
    Set("input4", "0xFFF");
  }
  // The master's select: bits 12..13 channel, bit 14 filter.
  uint16_t Select(int ch, bool filter) { return static_cast<uint16_t>((filter ? 0x4000 : 0) | (ch & 3) << 12); }
  uint16_t Write(int ch, uint16_t value) { return static_cast<uint16_t>(value << 4 | (ch & 1) << 3); }
};

TEST_F(AdacModelTest, SelectEchoesItsBitsWithTheChannelsInput) {
  const uint16_t values[] = {0x111, 0x222, 0x3A6, 0xFFF};
  for (int ch = 0; ch < 4; ++ch) {
    for (bool filter : {false, true}) {
      const uint16_t sel = Select(ch, filter);
      Out(12, sel);
      Step();
      EXPECT_EQ(In(12) & 0x7000, sel) << ch << filter;
      EXPECT_EQ(In(12) & 0x0FFF, values[ch]) << ch << filter;
    }
  }
  // The selected input stays current while the select word stands.
  Set("input4", "0x5");
  Step();
  EXPECT_EQ(In(12), 0x7005);
}

TEST_F(AdacModelTest, OutputWriteLatchesAndEchoesTheChannelInBitOne) {
  Out(12, Write(1, 0x123));  // 0x1238
  Step();
  EXPECT_EQ(In(12), 0x0002);
  Out(12, Write(0, 0xABC));
  Step();
  EXPECT_EQ(In(12), 0x0000);
  EXPECT_NE(m_unit->Describe().find("out ABCh 123h"), std::string::npos) << m_unit->Describe();
  Set("loopback", "on");
  Out(12, Select(1, false));
  Step();
  EXPECT_EQ(In(12), 0x1123) << "loopback: input 2 follows output 2";
}

TEST_F(AdacModelTest, CollidingWordIsTakenAsASelectAndLeavesTheOutputAlone) {
  Out(12, Write(0, 0x456));
  Step();
  // Output 1 = 0x200 is written as 0x2000, which is also the select of input 3 without filter.
  ASSERT_EQ(Write(0, 0x200), Select(2, false));
  Out(12, Write(0, 0x200));
  Step();
  EXPECT_EQ(In(12), 0x23A6) << "answered as the select of input 3";
  EXPECT_NE(m_unit->Describe().find("out 456h"), std::string::npos)
      << "a select never moves an output: " << m_unit->Describe();
  // A write whose value has any of bits 0..7 or 11 set is never a select.
  Out(12, Write(0, 0x201));
  Step();
  EXPECT_EQ(In(12), 0x0000);
  EXPECT_NE(m_unit->Describe().find("out 201h"), std::string::npos) << m_unit->Describe();
  Out(12, Write(0, 0x800));  // 0x8000: bit 15 set
  Step();
  EXPECT_NE(m_unit->Describe().find("out 800h"), std::string::npos) << m_unit->Describe();
}

TEST_F(AdacModelTest, SlowUnitAnswersAChangedWordLateAndSilentUnitNever) {
  Set("delay", "2");
  Out(12, Select(0, false));
  Step(2);
  EXPECT_EQ(In(12), 0) << "not yet";
  Step();
  EXPECT_EQ(In(12), 0x0111);
  Out(12, Write(1, 0x7));
  Step(2);
  EXPECT_EQ(In(12), 0x0111) << "the previous answer stays until the new one is due";
  Step();
  EXPECT_EQ(In(12), 0x0002);
  Set("delay", "0");
  Set("silent", "on");
  Out(12, Select(3, true));
  Step(20);
  EXPECT_EQ(In(12), 0x0002);
  std::string error;
  EXPECT_FALSE(m_unit->Set("input5", "1", &error));
  EXPECT_NE(error.find("N = 1..4"), std::string::npos) << error;
}

}  // namespace
