// The fixture of the libVexa tests over the real VX20Mst board library: virtual VX20Mst devices
// in the runtime dir of a working folder, and the Vexa.ini pieces those tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/device.h"
#include "support/wire/line_window.h"
#include "tests/vexa/vexa_child.h"

namespace vexatest {

inline constexpr uint32_t kLine2 = 2048;  // first word of line 2's window on a VX20Mst board
inline constexpr uint32_t kScr = wire::kSCR;
inline constexpr uint32_t kC1CR = 709;
inline constexpr uint32_t kC2CR = 710;

// A working folder whose runtime dir holds virtual VX20Mst devices; the test process uses the
// same runtime dir, so it sees the devices and named objects the children use.
class RealBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testutil::SetEnv("VEXA_RUNTIME_DIR", folder.runtime());
    testutil::SetEnv("VEXA_VIRTUAL_DEVICE", "1");  // the children's boards are these (Windows)
    ASSERT_TRUE(sim::Device::MakeDeviceDir());
  }
  void TearDown() override {
    testutil::SetEnv("VEXA_RUNTIME_DIR", "");
    testutil::SetEnv("VEXA_VIRTUAL_DEVICE", "");
  }

  // Device VX20Drv<n> with its board-number switch at sw.
  wire::DeviceImage& MakeDevice(int n, int sw) {
    std::string path;
    EXPECT_TRUE(sim::Device::PathOf("VX20Drv" + std::to_string(n), &path));
    devices[n] = std::make_unique<sim::Device>();
    EXPECT_TRUE(devices[n]->Create(path, wire::BoardType::VX20Mst));
    devices[n]->Image().SetSwitch(sw);
    return devices[n]->Image();
  }
  wire::DeviceImage& Dev(int n) { return devices[n]->Image(); }
  // Makes the board library log its calls and results too.
  void EnableBoardLog() { folder.Write("VX20MstLog.ini", "[LOG]\r\nLOGLEVEL=10007H\r\n"); }

  TempFolder folder;
  std::unique_ptr<sim::Device> devices[4];
};

inline std::string OneBoard(const std::string& lineKeys) {
  return "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VX20Mst\r\n" + lineKeys;
}

inline constexpr char kDio1[] = "[DIO_1]\r\nKind=DIO\r\nBoard=1\r\nLine=1\r\nId=5\r\n";

}  // namespace vexatest
