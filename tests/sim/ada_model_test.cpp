// Analog unit model: data mode, the command/reply handshake per channel, and its settings.
#include <gtest/gtest.h>

#include "tests/sim/line_fixture.h"

namespace {

class AdaModelTest : public simtest::LineFixture {
 protected:
  // The master's command as it runs it: keep the data word, write code | parameter, wait for the
  // code in bits 13..15 of the input word, restore the data word, wait for data mode again.
  uint16_t Command(int id, uint16_t code, uint16_t para) {
    const uint16_t kept = OutWord(id);
    Out(id, static_cast<uint16_t>(code | (para & 0x0FFF)));
    Step();
    const uint16_t reply = In(id);
    EXPECT_EQ(reply & 0xE000, code) << "reply in the cycle that saw the command";
    Out(id, kept);
    Step();
    EXPECT_EQ(In(id) & 0xE000, 0) << "back in data mode after the withdrawal";
    return reply;
  }
};

TEST_F(AdaModelTest, DataModeCarriesTheTwelveBitValuesOfEachChannel) {
  Make(2, "ADA", {3, 4});
  Set("input1", "0x123");
  Set("input2", "4095");
  Out(3, 0x0456);
  Out(4, 0x0FFF);
  Step();
  EXPECT_EQ(In(3), 0x123);
  EXPECT_EQ(In(4), 0xFFF);
  EXPECT_NE(m_unit->Describe().find("out 456h"), std::string::npos) << m_unit->Describe();
  Set("loopback", "on");
  Step();
  EXPECT_EQ(In(3), 0x456) << "loopback: the input follows the channel's output";
  EXPECT_EQ(In(4), 0xFFF);
}

TEST_F(AdaModelTest, CommandsAreAnsweredWithTheirCodeAndReturnToDataMode) {
  Make(2, "ADA", {3, 4, 5});
  Set("input", "0x0AB");
  Set("inrange2", "5");
  Set("outrange2", "0xA");
  Set("filter2", "0x32");
  Set("version", "0x0155");
  Out(4, 0x0777);  // the analog output in data mode
  Step();
  struct Case {
    const char* what;
    uint16_t code, para, reply;
  };
  const Case cases[] = {
      {"version", 0xE000, 0, 0xE155},
      {"input settings", 0x4000, 0, 0x4532},
      {"output range", 0x6000, 0, 0x6A00},
      {"set filter", 0x8000, 0x0F4, 0x80F4},
      {"input settings after set filter", 0x4000, 0, 0x45F4},
      {"unknown code acknowledged without data", 0xA000, 0x123, 0xA000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Command(4, c.code, c.para), c.reply) << c.what;
    EXPECT_EQ(In(4), 0x0AB) << c.what << ": data mode input";
    EXPECT_EQ(In(3), 0x0AB) << c.what << ": the other channels stay in data mode";
  }
  EXPECT_NE(m_unit->Describe().find("out 777h"), std::string::npos)
      << "the analog output keeps its data-mode value through commands: " << m_unit->Describe();
}

TEST_F(AdaModelTest, ChangedCommandWordIsANewCommandAndSlowUnitAnswersLate) {
  Make(2, "", {7});
  Set("slow", "3");
  Out(7, 0xE000);
  for (int cycle = 1; cycle <= 3; ++cycle) {
    Step();
    EXPECT_EQ(In(7) & 0xE000, 0) << "no reply after " << cycle << " cycles";
  }
  Step();
  EXPECT_EQ(In(7), 0xE102) << "default version";
  // A second command without a withdrawal: answered once the delay has passed again.
  Out(7, 0x6000);
  Step(3);
  EXPECT_EQ(In(7), 0xE102) << "previous answer stays while the new one is pending";
  Step();
  EXPECT_EQ(In(7), 0x6000);
  // Withdrawn before the reply: the pending command is dropped.
  Out(7, 0);
  Step();
  Out(7, 0x4000);
  Step(2);
  Out(7, 0);
  Step(5);
  EXPECT_EQ(In(7), 0);
}

TEST_F(AdaModelTest, SilentUnitNeverAnswersAndStatusFaultShows) {
  Make(2, "ADA", {9});
  Set("status", "0x8001");
  Step();
  EXPECT_EQ(Stat(9), 0x8001);
  Set("silent", "on");
  Set("status", "0");
  Out(9, 0xE000);
  Step(50);
  EXPECT_EQ(In(9), 0) << "no reply";
  EXPECT_EQ(Stat(9), 0x8001) << "status word frozen";
  Set("silent", "off");
  Step();
  EXPECT_EQ(In(9), 0xE102);
  EXPECT_EQ(Stat(9), 0);
}

// A stuck channel answers its command and then keeps the reply whatever the master writes; a
// channel that had not answered yet still goes back to data mode.
TEST_F(AdaModelTest, StuckChannelStaysInCommandModeOnceItAnswered) {
  Make(2, "ADA", {9, 10});
  Set("input", "0x321");
  Set("stuck", "on");
  Out(9, 0x4000);
  Step();
  EXPECT_EQ(In(9), 0x4000);
  Out(9, 0x0123);
  Step(5);
  EXPECT_EQ(In(9), 0x4000) << "the reply stays";
  EXPECT_NE(m_unit->Describe().find("stuck"), std::string::npos) << m_unit->Describe();
  Out(10, 0x0456);
  Step();
  EXPECT_EQ(In(10), 0x321) << "a channel without a command stays in data mode";
  Set("stuck", "off");
  Step();
  EXPECT_EQ(In(9), 0x321) << "released, the channel takes the data word again";
}

TEST_F(AdaModelTest, BadSettingsAreRefusedWithTheAcceptedKeys) {
  Make(2, "ADA", {9, 10});
  std::string error;
  for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{{"input", "4096"},
                                                                                      {"input3", "1"},
                                                                                      {"input0", "1"},
                                                                                      {"inrange", "16"},
                                                                                      {"version", "0x2000"},
                                                                                      {"delay", "-1"},
                                                                                      {"silent", "maybe"},
                                                                                      {"stuck", "2"},
                                                                                      {"torn", "on"},
                                                                                      {"input1x", "1"}}) {
    EXPECT_FALSE(m_unit->Set(key, value, &error)) << key << "=" << value;
    EXPECT_NE(error.find("inrangeN"), std::string::npos) << error;
  }
}

}  // namespace
