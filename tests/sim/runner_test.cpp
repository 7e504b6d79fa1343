// vexa-sim run as a real process: readiness, control over its socket, the single-instance
// refusal and a clean stop on SIGTERM.
#include <gtest/gtest.h>

#include "tests/sim/sim_test_util.h"

namespace {

using simtest::RunSim;
using simtest::SimProcess;

// Each test gets its own work folder holding the configuration, and a runtime folder where
// vexa-sim puts its devices, socket and lock.
class RunnerTest : public testutil::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    testutil::WriteFile(Work("Vexa.ini"),
                        simtest::VexaIni({"VX20Mst", "VX20Mst"}, {{"DIO_1", 1, 1, "1"}, {"DIO_2", 2, 2, "4"}}));
    testutil::WriteFile(Work("VexaSim.ini"), "[DIO_2]\nInput=0x0F0F\n");
  }
  // Path of a device file the simulator makes under the runtime folder, e.g. Dev("VX20Drv1") for
  // the second board.
  std::string Dev(const std::string& name) const { return m_runtime + "/dev/" + name; }
  // Start of the line vexa-sim prints once its devices and socket are up; WaitFor on it is what
  // makes the later control commands reach a running simulator.
  static constexpr char kReady[] = "vexa-sim: running on ";
};

#ifndef _WIN32
// Linux only: both stop vexa-sim with a signal and expect its clean stop. On Windows the stop is
// a console control event, which a test process under Wine cannot send (it has no console), and
// the test's "signal" there ends the child at once.
TEST_F(RunnerTest, RunsUntilSigtermThenExitsZeroWithoutLeavingDevices) {
  SimProcess sim({"run", m_work});
  ASSERT_TRUE(sim.WaitFor(kReady)) << sim.Output();
  EXPECT_TRUE(testutil::Exists(Dev("VX20Drv0")));
  EXPECT_TRUE(testutil::Exists(Dev("VX20Drv1")));

  std::string out;
  ASSERT_EQ(RunSim({"status"}, &out), 0) << out;
  // The second board is listed with the second device, VX20Drv1.
  EXPECT_NE(out.find("board 2  VX20Mst  device " + Dev("VX20Drv1") + "  switch 1"), std::string::npos) << out;
  EXPECT_NE(out.find("DIO_1     DIO   ids 1"), std::string::npos) << out;
  EXPECT_NE(out.find("DIO_2     DIO   ids 4"), std::string::npos) << out;
  EXPECT_NE(out.find("in 0F0Fh"), std::string::npos) << out;

  // A value set over the socket is read back by get, so commands reach the same running unit
  // model.
  ASSERT_EQ(RunSim({"set", "DIO_1", "input", "0x1234"}, &out), 0) << out;
  ASSERT_EQ(RunSim({"get", "DIO_1"}, &out), 0) << out;
  EXPECT_NE(out.find("in 1234h"), std::string::npos) << out;
  // An unknown value for a fault setting ends the command with exit code 1 and names the unit,
  // kind and setting.
  EXPECT_EQ(RunSim({"fault", "DIO_1", "silent", "perhaps"}, &out), 1);
  EXPECT_NE(out.find("vexa-sim: DIO_1: DIO: bad setting silent=perhaps"), std::string::npos) << out;

  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);
  // A SIGTERM stop exits 0, names signal 15 and removes both devices and the socket, after which
  // status exits 1.
  EXPECT_NE(sim.Output().find("stopped by signal 15, devices removed"), std::string::npos) << sim.Output();
  EXPECT_FALSE(testutil::Exists(Dev("VX20Drv0")));
  EXPECT_FALSE(testutil::Exists(Dev("VX20Drv1")));
  EXPECT_FALSE(testutil::Exists(m_runtime + "/vexa-sim.sock"));
  EXPECT_EQ(RunSim({"status"}, &out), 1);
  EXPECT_NE(out.find("no simulator is running on " + m_runtime), std::string::npos) << out;
}

TEST_F(RunnerTest, SecondRunOnTheSameRuntimeDirRefusesWithoutTouchingTheDevices) {
  // --keep makes the first run leave its device files in place when it stops.
  SimProcess first({"run", m_work, "--keep"});
  ASSERT_TRUE(first.WaitFor(kReady)) << first.Output();
  std::string out;
  // Word 300 of the first device is marked so the refused second run can be shown not to have
  // reset it.
  ASSERT_EQ(RunSim({"device", "poke", "VX20Drv0", "300", "0x5151"}, &out), 0) << out;

  EXPECT_EQ(RunSim({"run", m_work}, &out), 1);
  EXPECT_NE(
      out.find("vexa-sim: another simulator is running on " + m_runtime + " (pid " + std::to_string(first.Pid()) + ")"),
      std::string::npos)
      << out;
  ASSERT_EQ(RunSim({"device", "show", "VX20Drv0", "300"}, &out), 0) << out;
  EXPECT_NE(out.find("5151"), std::string::npos) << "device untouched: " << out;
  ASSERT_EQ(RunSim({"status"}, &out), 0) << "the first still answers: " << out;

  first.Signal(SIGINT);
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_TRUE(testutil::Exists(Dev("VX20Drv0"))) << "--keep";
  // Once the first is gone the lock is free, also after a crash.
  SimProcess second({"run", m_work});
  ASSERT_TRUE(second.WaitFor(kReady)) << second.Output();
  second.Signal(SIGKILL);
  second.Wait();
  SimProcess third({"run", m_work});
  ASSERT_TRUE(third.WaitFor(kReady)) << third.Output();
  third.Signal(SIGTERM);
  EXPECT_EQ(third.Wait(), 0);
}
#endif

TEST_F(RunnerTest, BadArgumentsAndConfigurationAreRefusedWithAMessage) {
  testutil::WriteFile(Work("VexaSim.ini"), "[DIO_2]\nInput=0x0F0F\nBlink=on\n");
  std::string out;
  EXPECT_EQ(RunSim({"run", m_work}, &out), 1);
  EXPECT_NE(out.find("VexaSim.ini:3: [DIO_2] Blink"), std::string::npos) << out;
  EXPECT_FALSE(testutil::Exists(Dev("VX20Drv0")));
  // Argument errors exit 2 rather than 1: a cycle time outside 1..1000 ms or a set without its
  // value.
  EXPECT_EQ(RunSim({"run", m_work, "--cycle-ms", "0"}, &out), 2);
  EXPECT_NE(out.find("--cycle-ms takes 1..1000"), std::string::npos) << out;
  EXPECT_EQ(RunSim({"run", m_work + "/missing"}, &out), 1);
  EXPECT_NE(out.find("cannot read " + m_work + "/missing/Vexa.ini"), std::string::npos) << out;
  EXPECT_EQ(RunSim({"set", "DIO_1", "input"}, &out), 2);
}

}  // namespace
