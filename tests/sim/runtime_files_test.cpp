// vexa-sim run with files planted or left in its runtime folder: a link at vexa-sim.lock is
// refused without touching what it points at; a stale file at vexa-sim.sock is replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/sim/sim_test_util.h"

namespace {

using simtest::RunSim;
using simtest::SimProcess;

class SimRuntimeFilesTest : public testutil::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    testutil::WriteFile(Work("Vexa.ini"), simtest::VexaIni({"VX20Mst"}, {{"DIO_1", 1, 1, "1"}}));
    testutil::WriteFile(Work("VexaSim.ini"), "[DIO_1]\nInput=0x0F0F\n");
    // The runtime folder is made beforehand (mode 0700) so each test can plant files in it before
    // vexa-sim starts.
    ASSERT_EQ(mkdir(m_runtime.c_str(), 0700), 0);
  }
  static constexpr char kReady[] = "vexa-sim: running on ";
};

TEST_F(SimRuntimeFilesTest, PlantedLockLinkIsRefusedAndItsTargetStaysUntouched) {
  const std::string precious = Work("precious.txt");
  testutil::WriteFile(precious, "the user's own data\n");
  const std::string lock = m_runtime + "/vexa-sim.lock";
  ASSERT_EQ(symlink(precious.c_str(), lock.c_str()), 0);

  SimProcess sim({"run", m_work});
  // If the run did start despite the planted link it is killed, so Wait cannot hang and the
  // expectations below still report.
  const bool ran = sim.WaitFor(kReady);
  if (ran) sim.Signal(SIGKILL);
  EXPECT_FALSE(ran) << sim.Output();
  EXPECT_EQ(sim.Wait(), 1);
  EXPECT_NE(sim.Output().find("vexa-sim: cannot lock " + lock + ": it is a symbolic link, which is never followed"),
            std::string::npos)
      << sim.Output();
  EXPECT_EQ(testutil::ReadFile(precious), "the user's own data\n");
  struct stat st {};
  // lstat, not stat, so the link itself is examined and shown to be still a symbolic link rather
  // than followed.
  ASSERT_EQ(lstat(lock.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is left for the user to look at";
  // No device is made when the lock is refused.
  EXPECT_FALSE(testutil::Exists(m_runtime + "/dev/VX20Drv0"));
}

TEST_F(SimRuntimeFilesTest, StaleFileAtTheSocketPathIsReplaced) {
  const std::string socket = m_runtime + "/vexa-sim.sock";
  // An ordinary file sits where the socket belongs; the run must still come up, answer get through
  // its socket, and remove that path when stopped by SIGTERM.
  testutil::WriteFile(socket, "left by a crash or a copy");
  SimProcess sim({"run", m_work});
  ASSERT_TRUE(sim.WaitFor(kReady)) << sim.Output();
  std::string out;
  ASSERT_EQ(RunSim({"get", "DIO_1"}, &out), 0) << out;
  EXPECT_NE(out.find("in 0F0Fh"), std::string::npos) << out;
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);
  EXPECT_FALSE(testutil::Exists(socket));
}

}  // namespace
