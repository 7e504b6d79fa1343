// Fixture of the board library tests: per-test working folder and runtime dir (from the
// support tests' fixture), virtual devices VX20Drv0..3, and the VX20Mst library loaded by its
// bare name through the platform layer (boards_library.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/device.h"
#include "tests/boards/boards_library.h"
#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"

namespace boardtest {

// Function pointers bound by Load, each to the export named "VX_" plus the field's name. All start
// null, and a failed bind stops Load there, so later fields stay null.
struct Api {
  int (*boardname)(char*);
  int (*dllname)(char*);
  int (*version)(char*);
  int (*maxline)();
  uint32_t (*open)(int);
  uint32_t (*close)(int);
  uint32_t (*start)(int, int, int);
  uint32_t (*single_start)(int, int, int);
  uint32_t (*stop)(int, int);
  uint32_t (*reset)(int, int, uint16_t);
  uint32_t (*check_comm)(int, int);
  uint32_t (*check_stat)(int, int, uint16_t*);
  uint32_t (*clear_stat)(int, int);
  uint32_t (*reset_hardware)(int);
  uint32_t (*inp)(int, int, int, int, uint16_t*);
  uint32_t (*out)(int, int, int, int, uint16_t);
  uint32_t (*read)(int, int, int, int, uint16_t*);
  uint32_t (*write)(int, int, int, int, const uint16_t*);
  uint32_t (*boardinfo)(int, void*);
  uint32_t (*GetSw)(int, uint16_t*);
  uint32_t (*configAll)(int, int, int, int, int);
  uint32_t (*GetCFR)(int, uint16_t*, int, int);
  uint32_t (*SetCFR)(int, uint16_t*, int, int);
  uint32_t (*GetGNC)(int, uint16_t*, int, int);
  uint32_t (*SetGNC)(int, uint16_t*, int, int);
  uint32_t (*GetSCR)(int, int, uint16_t*);
  uint32_t (*SetSCR)(int, int, uint16_t);
  uint32_t (*GetBCR)(int, int, uint16_t*);
  uint32_t (*SetBCR)(int, int, uint16_t);
  uint32_t (*GetCORD)(int, int, uint16_t*);
};

// SetUp gives each test a fresh device folder. TearDown unloads the library before it destroys the
// devices, because unloading the library can still write to the open boards' devices.
class BoardLibTest : public testutil::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(sim::Device::MakeDeviceDir());
  }
  void TearDown() override {
    Unload();
    for (auto& d : m_devices) d.reset();
    TempDirTest::TearDown();
  }
  // Creates device VX20Drv<n> with its switch set to sw.
  wire::DeviceImage& MakeDevice(int n, int sw) {
    std::string path;
    EXPECT_TRUE(sim::Device::PathOf("VX20Drv" + std::to_string(n), &path));
    // Replaces any earlier device n; n must be 0..3, the size of m_devices.
    m_devices[n] = std::make_unique<sim::Device>();
    EXPECT_TRUE(m_devices[n]->Create(path, wire::BoardType::VX20Mst));
    m_devices[n]->Image().SetSwitch(sw);
    return m_devices[n]->Image();
  }
  // Valid only after MakeDevice(n) has run for the same n; otherwise the slot is null.
  wire::DeviceImage& Dev(int n) { return m_devices[n]->Image(); }
  void EnableLog() { testutil::WriteFile(Work("VX20MstLog.ini"), "[LOG]\r\nLOGLEVEL=10007H\r\n"); }
  // Reads the log file named _0000, in the same working folder as the settings EnableLog writes.
  std::string LogText() { return testutil::ReadFile(Work("VX20MstLog_0000.log")); }

  // A failed ASSERT here returns only from Load; the calling test keeps running unless it checks
  // for a fatal failure.
  void Load() {
    m_lib = LoadBoardLibrary("VX20Mst");
    ASSERT_NE(m_lib, nullptr) << platform::LastLoadError();
// The decltype cast gives each looked-up symbol its Api field's type, so the field declarations
// fix each export's signature.
#define BIND(f)                                                                \
  api.f = reinterpret_cast<decltype(api.f)>(platform::GetProcAddress(m_lib, "VX_" #f)); \
  ASSERT_NE(api.f, nullptr) << #f
    BIND(boardname);
    BIND(dllname);
    BIND(version);
    BIND(maxline);
    BIND(open);
    BIND(close);
    BIND(start);
    BIND(single_start);
    BIND(stop);
    BIND(reset);
    BIND(check_comm);
    BIND(check_stat);
    BIND(clear_stat);
    BIND(reset_hardware);
    BIND(inp);
    BIND(out);
    BIND(read);
    BIND(write);
    BIND(boardinfo);
    BIND(GetSw);
    BIND(configAll);
    BIND(GetCFR);
    BIND(SetCFR);
    BIND(GetGNC);
    BIND(SetGNC);
    BIND(GetSCR);
    BIND(SetSCR);
    BIND(GetBCR);
    BIND(SetBCR);
    BIND(GetCORD);
#undef BIND
  }
  void Unload() {
    if (m_lib) platform::FreeLibrary(m_lib);
    // Clearing the handle lets TearDown call Unload again after a test has already unloaded.
    m_lib = nullptr;
  }

  // Value-initialised, so every pointer is null before Load.
  Api api{};
  void* m_lib = nullptr;
  // Indexed by the device number n in VX20Drv<n>.
  std::unique_ptr<sim::Device> m_devices[4];
};

}  // namespace boardtest
