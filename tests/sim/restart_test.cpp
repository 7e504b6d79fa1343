// The simulator restarted under a running application: a libVexa application keeps writing a
// digital unit's outputs and waiting for the unit to echo them (loopback) while vexa-sim is
// killed or stopped and started again. Every call succeeds, every write reaches the unit model
// of the simulator that runs after it, the line stays started, and while no simulator cycles
// the application reads the link as down in the unit's condition word.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "sim/device.h"
#include "support/platform/clock.h"
#include "support/platform/device.h"
#include "support/wire/line_window.h"
#include "tests/sim/sim_test_util.h"
#include "tests/vexa/vexa_child.h"

namespace {

using simtest::RunSim;
using simtest::SimProcess;

constexpr char kReady[] = "vexa-sim: running on ";

// The application: writes 1, 2, 3 ... to DIO_1's outputs, each time waiting (up to 30 s) for
// the unit to echo the value in its inputs; reports "down" and "up" when the condition word's
// no-answer bit comes and goes, and at the end "<failed calls> <echoes missed> <values written>".
// It stops when the file "stop" appears in its folder.
VEXA_CHILD_BODY(EchoDioOneUntilStopped) {
  unsigned failed = 0, missed = 0, value = 0;
  bool down = false;
  auto watch = [&] {
    uint32_t condition = 0;
    if (VX(lib, VX_DIO_GetCondition)(1, &condition) != 0) ++failed;
    const bool now = (condition & wire::kStatusNoAnswer) != 0;
    if (now != down) io.Report(now ? "down" : "up");
    down = now;
  };
  if (VX(lib, VX_DIO_Open)(1) != 0) ++failed;
  io.Report("open");
  while (!testutil::Exists("stop")) {
    value = value % 0xFFFF + 1;
    if (VX(lib, VX_DIO_OutData)(1, static_cast<int>(value)) != 0) ++failed;
    bool echoed = false;
    for (int i = 0; i < 30000 && !echoed; ++i) {
      uint16_t in = 0;
      if (VX(lib, VX_DIO_InData)(1, &in) != 0) ++failed;
      echoed = in == value;
      watch();
      if (!echoed) platform::SleepMs(1);
    }
    if (!echoed) ++missed;
  }
  if (VX(lib, VX_DIO_Close)(1) != 0) ++failed;
  io.Report(vexatest::Nums({failed, missed, value}));
}

class RestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder.Write("Vexa.ini", simtest::VexaIni({"VX20Mst"}, {{"DIO_1", 1, 1, "3"}}));
    m_folder.Write("VexaSim.ini", "[DIO_1]\nLoopback=on\n");
    testutil::SetEnv("VEXA_RUNTIME_DIR", m_folder.runtime());
  }
  void TearDown() override { testutil::SetEnv("VEXA_RUNTIME_DIR", ""); }

  std::unique_ptr<SimProcess> StartSim() {
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"run", m_folder.path()});
    EXPECT_TRUE(sim->WaitFor(kReady)) << sim->Output();
    return sim;
  }
  // What `vexa-sim status` reports of the running simulator.
  std::string Status() {
    std::string out;
    EXPECT_EQ(RunSim({"status"}, &out), 0) << out;
    return out;
  }
  // What `vexa-sim device show VX20Drv0` reports.
  std::string DeviceShow() {
    std::string out;
    EXPECT_EQ(RunSim({"device", "show", "VX20Drv0"}, &out), 0) << out;
    return out;
  }
  // Waits until the application has written two more values through the device file now at
  // the device path, each echoed by the unit: its writes reach the running simulator's model.
  bool ApplicationProgresses() {
    sim::Device device;
    std::string path;
    if (!sim::Device::PathOf("VX20Drv0", &path) || !device.Open(path)) return false;
    const uint16_t start = device.Image().PeekWord(64 + 3);
    int changes = 0;
    uint16_t last = start;
    for (int i = 0; i < 30000 && changes < 2; ++i) {
      const uint16_t now = device.Image().PeekWord(64 + 3);
      if (now != last) ++changes;
      last = now;
      platform::SleepMs(1);
    }
    return changes >= 2;
  }
  // The application's next line, up to 20 s away.
  static std::string NextLine(vexatest::VexaChild& app) {
    std::string line;
    return app.NextWithin(20000, &line) ? line : "(none within 20 s)";
  }
  // Tells the application to stop and checks its result: no call failed, every value written
  // was echoed, and it unloaded libVexa cleanly.
  void StopApplication(vexatest::VexaChild& app) {
    m_folder.Write("stop", "");
    std::string result;
    while (app.NextWithin(40000, &result) && (result == "up" || result == "down")) {
    }
    EXPECT_EQ(app.Wait(), 0) << "no crash, libVexa unloaded";
    unsigned failed = 99, missed = 99, written = 0;
    ASSERT_EQ(std::sscanf(result.c_str(), "%u %u %u", &failed, &missed, &written), 3) << result;
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(missed, 0u) << "every value written was echoed by a simulator";
    EXPECT_GT(written, 4u);
  }

  vexatest::TempFolder m_folder;
};

// Killed: the device the application maps reads as down once no simulator cycles it, and the
// next simulator adopts it with its line started.
TEST_F(RestartTest, ApplicationCarriesOnAcrossAKilledSimulator) {
  auto sim = StartSim();
  vexatest::VexaChild app(m_folder, "EchoDioOneUntilStopped");
  ASSERT_EQ(app.Next(), "open");
  ASSERT_TRUE(ApplicationProgresses());
  EXPECT_NE(Status().find("line 1  live, IDs up to 8"), std::string::npos);

  sim->Signal(SIGKILL);
  sim->Wait();
  EXPECT_EQ(NextLine(app), "down");
  sim = StartSim();
  EXPECT_TRUE(sim->WaitFor("/dev/VX20Drv0 (adopted)")) << sim->Output();
  EXPECT_EQ(NextLine(app), "up");
  EXPECT_NE(Status().find("line 1  live, IDs up to 8"), std::string::npos) << "line state kept";
  EXPECT_TRUE(ApplicationProgresses()) << "writes reach the new simulator";
  StopApplication(app);
}

#ifndef _WIN32
// Linux only: a clean stop is a signal, which Windows has no way to send here (see the runner
// tests). Stopped: the device stays while the application maps it, reads as down until the
// next simulator cycles it, and goes with the last stop once the application is gone.
TEST_F(RestartTest, ApplicationCarriesOnAcrossAStoppedSimulator) {
  auto sim = StartSim();
  vexatest::VexaChild app(m_folder, "EchoDioOneUntilStopped");
  ASSERT_EQ(app.Next(), "open");
  ASSERT_TRUE(ApplicationProgresses());

  sim->Signal(SIGTERM);
  EXPECT_EQ(sim->Wait(), 0);
  EXPECT_NE(sim->Output().find("kept: in use by another process"), std::string::npos) << sim->Output();
  EXPECT_EQ(NextLine(app), "down");
  EXPECT_NE(DeviceShow().find("link          NOT CYCLING: no simulator drives it"), std::string::npos);
  sim = StartSim();
  EXPECT_EQ(NextLine(app), "up");
  EXPECT_NE(Status().find("line 1  live, IDs up to 8"), std::string::npos) << "line state kept";
  EXPECT_TRUE(ApplicationProgresses()) << "writes reach the new simulator";
  EXPECT_NE(DeviceShow().find("link          cycling: simulator pid " + std::to_string(sim->Pid())), std::string::npos);
  StopApplication(app);

  sim->Signal(SIGTERM);
  EXPECT_EQ(sim->Wait(), 0);
  EXPECT_NE(sim->Output().find("devices removed"), std::string::npos) << sim->Output();
  EXPECT_FALSE(m_folder.Exists("runtime/dev/VX20Drv0"));
}
#endif

// A simulator killed leaves a device that no simulator drives: once its watchdog time has
// passed, the unit's status word and the line's SSR read as down through the driver.
TEST_F(RestartTest, DeviceOfAKilledSimulatorReadsAsNotCycling) {
  auto sim = StartSim();
  std::string show;
  ASSERT_EQ(RunSim({"device", "show", "VX20Drv0"}, &show), 0);
  EXPECT_NE(show.find("link          cycling"), std::string::npos) << show;
  const std::string killed = "link          NOT CYCLING: simulator pid " + std::to_string(sim->Pid()) + " ran no cycle";
  sim->Signal(SIGKILL);
  sim->Wait();
  bool down = false;
  for (int i = 0; i < 200 && !down; ++i) {
    ASSERT_EQ(RunSim({"device", "show", "VX20Drv0"}, &show), 0);
    down = show.find(killed) != std::string::npos;
    if (!down) platform::SleepMs(50);
  }
  EXPECT_TRUE(down) << show;
  const platform::DeviceHandle h = platform::CreateDevice("\\\\.\\VX20Drv0");
  ASSERT_NE(h, platform::kInvalidDevice);
  uint16_t status[4] = {}, ssr = 0;
  ASSERT_TRUE(platform::ReadDevice(h, status, sizeof status, 0));
  ASSERT_TRUE(platform::ReadDevice(h, &ssr, 2, 2 * wire::kSSR));
  EXPECT_EQ(status[0], 0) << "ID 0 is no unit";
  EXPECT_EQ(status[3], wire::kStatusNoAnswer);
  EXPECT_EQ(ssr, wire::kSsrLinkDown);
  platform::CloseDevice(h);
}

}  // namespace
