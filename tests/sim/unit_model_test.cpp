// Unit models on a line window of a real device file: what they answer and how settings act.
#include "sim/unit_model.h"

#include <gtest/gtest.h>

#include "sim/device.h"
#include "tests/common/temp_dir.h"

namespace {

// Each test gets a fresh VX20Mst device file in its temporary folder, whose image the unit models
// read and write through line windows.
class UnitModelTest : public testutil::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(sim::Device::MakeDeviceDir());
    std::string path;
    ASSERT_TRUE(sim::Device::PathOf("VX20Drv0", &path));
    ASSERT_TRUE(m_dev.Create(path, wire::BoardType::VX20Mst));
  }
  sim::LineWords Line(int line) { return sim::LineWords(m_dev.Image(), 2048 * line); }
  sim::Device m_dev;
};

TEST_F(UnitModelTest, DioAnswersOnItsFirstIdOnly) {
  std::string error;
  auto dio = sim::MakeUnitModel({1, 1, "DIO", 1, 2, {5, 6}}, &error);
  ASSERT_TRUE(dio) << error;
  ASSERT_TRUE(dio->Set("input", "0x1234", &error)) << error;
  sim::LineWords words = Line(1);
  dio->Cycle(words);
  // Only ID 5, the first of 5 and 6, carries the input; ID 6 stays 0.
  EXPECT_EQ(m_dev.Image().PeekWord(2048 + 128 + 5), 0x1234);
  EXPECT_EQ(m_dev.Image().PeekWord(2048 + 128 + 6), 0);
  EXPECT_EQ(m_dev.Image().PeekWord(128 + 5), 0) << "line 0 untouched";

  m_dev.Image().PokeWord(2048 + 64 + 5, 0xBEEF);
  ASSERT_TRUE(dio->Set("loopback", "on", &error));
  // "12h" is read as hex, giving 0x12.
  ASSERT_TRUE(dio->Set("status", "12h", &error));
  dio->Cycle(words);
  EXPECT_EQ(words.Input(5), 0xBEEF);
  EXPECT_EQ(words.Status(5), 0x12);

  ASSERT_TRUE(dio->Set("silent", "yes", &error));
  // A silent unit keeps its last answer, so this new host word 0x0001 is not copied.
  m_dev.Image().PokeWord(2048 + 64 + 5, 0x0001);
  dio->Cycle(words);
  EXPECT_EQ(words.Input(5), 0xBEEF) << "a silent unit does not answer";
}

TEST_F(UnitModelTest, BadWiringAndSettingsAreRefusedWithAReason) {
  std::string error;
  EXPECT_FALSE(sim::MakeUnitModel({1, 1, "", 1, 1, {}}, &error));
  // An ID of 64 is refused, and the error names it.
  EXPECT_FALSE(sim::MakeUnitModel({1, 1, "", 1, 1, {64}}, &error));
  EXPECT_NE(error.find("64"), std::string::npos);
  EXPECT_FALSE(sim::MakeUnitModel({9, 1, "", 1, 1, {3}}, &error));
  auto dio = sim::MakeUnitModel({1, 1, "", 1, 1, {3}}, &error);
  ASSERT_TRUE(dio);
  // Refused: one past 16 bits, a negative, trailing junk, and text without digits.
  for (const char* bad : {"0x10000", "-1", "12x", "", "h"}) EXPECT_FALSE(dio->Set("input", bad, &error)) << bad;
  EXPECT_FALSE(dio->Set("loopback", "maybe", &error));
  EXPECT_FALSE(dio->Set("colour", "1", &error));
  EXPECT_NE(dio->Describe().find("id 3"), std::string::npos);
}

}  // namespace
