// Every board type on the simulator side: `vexa-sim device create` makes a device of each type
// with its switch where the type keeps it, and `vexa-sim run`'s link gives the boards of each
// Kind the device and switch their library probes for.
#include <gtest/gtest.h>

#include <string>

#include "sim/device.h"
#include "sim/link.h"
#include "tests/sim/sim_test_util.h"

namespace {

class BoardTypesTest : public testutil::TempDirTest {
 protected:
  std::string Dev(const std::string& name) const { return m_runtime + "/dev/" + name; }
};

TEST_F(BoardTypesTest, DeviceCreateMakesEveryTypeWithItsSwitch) {
  for (const wire::BoardTypeRow& row : wire::kBoardTypes) {
    const std::string name = std::string(row.deviceBase) + "1";
    const bool hasSwitch = row.switchRule != wire::SwitchRule::kDeviceNumber;
    std::string out;
    ASSERT_EQ(simtest::RunSim({"device", "create", name, row.name, "2"}, &out), 0) << row.name << ": " << out;
    sim::Device device;
    ASSERT_TRUE(device.Open(Dev(name))) << row.name;
    EXPECT_EQ(device.Image().Type(), row.type) << row.name;
    if (hasSwitch) {
      EXPECT_EQ(device.Image().Switch(), 2) << row.name;
    }
    // "none": a board without a switch, which only the first generation's switch word can show.
    const bool none = row.switchRule == wire::SwitchRule::kSwitchWord1026;
    EXPECT_EQ(simtest::RunSim({"device", "switch", name, "none"}, &out), none ? 0 : 2) << row.name << ": " << out;
    if (none) {
      EXPECT_EQ(device.Image().Switch(), -1) << row.name;
    }
    ASSERT_EQ(simtest::RunSim({"device", "show", name}, &out), 0) << out;
    EXPECT_NE(out.find(std::string("board type    ") + row.name), std::string::npos) << out;
    device.Close();
    ASSERT_EQ(simtest::RunSim({"device", "remove", name}, &out), 0) << out;
  }
}

TEST_F(BoardTypesTest, LinkGivesEachBoardOfAKindItsDeviceAndSwitch) {
  const struct {
    const char* kind;
    const char* device0;
    const char* device1;
  } kinds[] = {{"VX20eMst", "VX20eDrv0", "VX20eDrv1"}, {"BxVMst", "BXVDRV0", "BXVDRV1"},
               {"MVXMst", "MVexaDrv0", "MVexaDrv1"},   {"VXMst02", "Vexa2Drv0", "Vexa2Drv1"},
               {"K1EVXMst", "K1EVXDRV0", "K1EVXDRV1"}, {"VXPcc", "VXPcc0", "VXPcc1"}};
  for (const auto& k : kinds) {
    testutil::WriteFile(Work("Vexa.ini"), simtest::VexaIni({k.kind, k.kind}, {}));
    std::string error;
    auto link = sim::Link::Open(m_work, {}, &error);
    ASSERT_TRUE(link) << k.kind << ": " << error;
    const wire::BoardTypeRow* row = wire::BoardTypeOfKind(k.kind);
    ASSERT_NE(row, nullptr);
    int n = 0;
    for (const char* name : {k.device0, k.device1}) {
      sim::Device device;
      ASSERT_TRUE(device.Open(Dev(name))) << name;
      EXPECT_EQ(device.Image().Type(), row->type) << name;
      if (row->switchRule != wire::SwitchRule::kDeviceNumber) {
        EXPECT_EQ(device.Image().Switch(), n) << name;
      }
      ++n;
    }
    // The status shows each line by its own control word.
    const std::string status = link->Describe();
    const char* shape = row->generation == 1 ? "stopped              control 0000h  status 0000h"
                                             : "stopped              SCR 0000h  BCR 0000h";
    EXPECT_NE(status.find(shape), std::string::npos) << status;
  }
}

}  // namespace
