// Device files as the simulator and the tools find them: a symbolic link or a file that is not
// regular at a device path is refused and left as it is (the file it points to too); a device
// left behind is adopted with its contents; a file that is not the board's device is replaced
// only while no process maps it; a device is removed only while no process maps it.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sim/device.h"
#include "support/platform/device.h"
#include "support/platform/error.h"
#include "tests/sim/sim_test_util.h"

namespace {

using simtest::RunSim;

class DeviceFileTest : public testutil::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(sim::Device::MakeDeviceDir());
    ASSERT_TRUE(sim::Device::PathOf("VX20Drv0", &m_path));
    testutil::WriteFile(Work("Vexa.ini"), simtest::VexaIni({"VX20Mst"}, {{"DIO_1", 1, 1, "1"}}));
  }
  // Removes whatever stands at the device path.
  void RemoveDevicePath() {
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
  }
  std::string m_path;
};

#ifndef _WIN32
// Linux only: the test plants a symbolic link and a FIFO, which the Windows build cannot make.
// A planted link to a user's file, and a FIFO: every way in refuses at once and writes nothing.
TEST_F(DeviceFileTest, SymlinkOrFifoAtTheDevicePathIsRefusedAndLeftAlone) {
  const std::string precious = Work("precious.txt");
  const struct {
    const char* what;
    const char* message;
    int error;
  } cases[] = {
      {"symlink", "a symbolic link (a device file is never opened through one)", ELOOP},
      {"fifo", "not a regular file of a device's size", EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::WriteFile(precious, "the user's own data\n");
    RemoveDevicePath();
    if (std::string(c.what) == "symlink")
      ASSERT_EQ(symlink(precious.c_str(), m_path.c_str()), 0);
    else
      ASSERT_EQ(mkfifo(m_path.c_str(), 0600), 0);

    std::string out;
    EXPECT_EQ(RunSim({"run", m_work}, &out), 1);
    EXPECT_NE(out.find("cannot take device " + m_path + " for board 1: " + c.message), std::string::npos) << out;
    EXPECT_NE(RunSim({"device", "create", "VX20Drv0", "VX20Mst", "--replace"}, &out), 0);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_NE(RunSim({"device", "remove", "VX20Drv0"}, &out), 0);
    EXPECT_NE(RunSim({"device", "show", "VX20Drv0"}, &out), 0);
    EXPECT_EQ(platform::CreateDevice("\\\\.\\VX20Drv0"), platform::kInvalidDevice);
    EXPECT_EQ(platform::LastErrno(), c.error);
    sim::Device d;
    bool created = false;
    EXPECT_FALSE(d.Adopt(m_path, wire::BoardType::VX20Mst, &created));
    EXPECT_FALSE(d.Create(m_path, wire::BoardType::VX20Mst, true));

    EXPECT_EQ(testutil::ReadFile(precious), "the user's own data\n");
    struct stat st {};
    ASSERT_EQ(lstat(m_path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode) || S_ISFIFO(st.st_mode)) << "left in place";
  }
}
#endif

// What the simulator does with what it finds at a board's device path.
TEST_F(DeviceFileTest, SimulatorAdoptsItsDeviceAndReplacesOtherFilesOnlyWhenUnused) {
  // A device of the board's type left behind: adopted as it is.
  {
    sim::Device left;
    ASSERT_TRUE(left.Create(m_path, wire::BoardType::VX20Mst));
    left.Image().PokeWord(704, 0x0008);  // line 1 started
    left.Image().PokeWord(64 + 1, 0x5A5A);
    left.Image().SetFailWrite(true);
  }
  sim::Device d;
  bool created = true;
  ASSERT_TRUE(d.Adopt(m_path, wire::BoardType::VX20Mst, &created)) << d.ErrorText();
  EXPECT_FALSE(created);
  EXPECT_EQ(d.Image().PeekWord(704), 0x0008);
  EXPECT_EQ(d.Image().PeekWord(64 + 1), 0x5A5A);
  EXPECT_EQ(d.Image().Header().failWrite, 1u);
  d.Close();

  // Another board's device, mapped by a process: refused, untouched; replaced once unmapped.
  sim::Device other;
  RemoveDevicePath();
  ASSERT_TRUE(other.Create(m_path, wire::BoardType::VX20Pcc));
  other.Image().PokeWord(10, 0x1111);
  std::string out;
  EXPECT_EQ(RunSim({"run", m_work}, &out), 1);
  EXPECT_NE(out.find("cannot take device " + m_path +
                     " for board 1: a VX20Pcc device, not a VX20Mst, in use by another process: not replaced"),
            std::string::npos)
      << out;
  EXPECT_EQ(other.Image().PeekWord(10), 0x1111);
  EXPECT_EQ(other.Image().Type(), wire::BoardType::VX20Pcc);
  other.Close();
  ASSERT_TRUE(d.Adopt(m_path, wire::BoardType::VX20Mst, &created)) << d.ErrorText();
  EXPECT_TRUE(created);
  EXPECT_EQ(d.Image().Type(), wire::BoardType::VX20Mst);
  EXPECT_EQ(d.Image().PeekWord(10), 0);
  d.Close();

  // A regular file that is no device (too short, or no device header) and that nobody maps.
  for (const std::string& junk : {std::string("VXBOARD"), std::string(wire::kFileBytes, 'x')}) {
    RemoveDevicePath();
    testutil::WriteFile(m_path, junk);
    ASSERT_TRUE(d.Adopt(m_path, wire::BoardType::VX20Mst, &created)) << d.ErrorText();
    EXPECT_TRUE(created);
    EXPECT_TRUE(d.Image().Valid());
    d.Close();
  }
}

// A device is removed only while no process maps it; a replace is refused the same way.
TEST_F(DeviceFileTest, DeviceInUseIsNeitherRemovedNorReplaced) {
  sim::Device made;
  ASSERT_TRUE(made.Create(m_path, wire::BoardType::VX20Mst));
  made.Close();
  const platform::DeviceHandle h = platform::CreateDevice("\\\\.\\VX20Drv0");
  ASSERT_NE(h, platform::kInvalidDevice);
  const uint16_t word = 0x4242;
  ASSERT_TRUE(platform::WriteDevice(h, &word, 2, 2 * 300));

  std::string out, why;
  EXPECT_EQ(RunSim({"device", "remove", "VX20Drv0"}, &out), 1);
  EXPECT_NE(out.find("cannot remove " + m_path + ": in use by another process"), std::string::npos) << out;
  EXPECT_EQ(RunSim({"device", "create", "VX20Drv0", "VX20Mst", "--replace"}, &out), 1);
  EXPECT_FALSE(sim::Device::Remove(m_path, &why));
  uint16_t back = 0;
  ASSERT_TRUE(platform::ReadDevice(h, &back, 2, 2 * 300));
  EXPECT_EQ(back, 0x4242) << "the device in use was not replaced";
  ASSERT_TRUE(testutil::Exists(m_path));

  platform::CloseDevice(h);
  EXPECT_EQ(RunSim({"device", "remove", "VX20Drv0"}, &out), 0) << out;
  EXPECT_FALSE(testutil::Exists(m_path));
}

}  // namespace
