// The platform's board devices, device files, lock files and local sockets, on whichever system
// the suite is built for: a device file in use is never removed, a device opens only as the
// kind asked for (on Windows the virtual device only when chosen), a lock file names its holder,
// and a local request/reply exchange ends where the peer says.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/platform/device.h"
#include "support/platform/error.h"
#include "support/platform/local_socket.h"
#include "support/platform/lock_file.h"
#include "support/platform/runtime_dir.h"
#include "support/wire/device_image.h"
#include "tests/common/temp_dir.h"

namespace {

class DeviceOpenTest : public testutil::TempDirTest {
 protected:
  // A VX20Mst device file NAME with word 128 set to 0x1234, mapped until the test ends.
  void MakeDevice(const char* name) {
    ASSERT_TRUE(platform::DeviceFilePath(name, &m_path)) << platform::RuntimeDirProblem();
    int error = 0;
    ASSERT_TRUE(platform::MapDeviceFile(m_path.c_str(), wire::kFileBytes, true, &m_mapping, &error)) << error;
    ASSERT_TRUE(wire::DeviceImage::Format(m_mapping.base, m_mapping.bytes, wire::BoardType::VX20Mst));
    wire::DeviceImage(m_mapping.base, m_mapping.bytes).PokeWord(128, 0x1234);
  }
  void TearDown() override {
    platform::UnmapDeviceFile(&m_mapping);
    testutil::SetEnv("VEXA_VIRTUAL_DEVICE", "");
    TempDirTest::TearDown();
  }
  std::string m_path;
  platform::DeviceFileMapping m_mapping;
};

TEST_F(DeviceOpenTest, ADeviceFileInUseIsNotRemoved) {
  MakeDevice("VX20Drv0");
  int error = 0;
  EXPECT_FALSE(platform::RemoveDeviceFile(m_path.c_str(), &error));
  EXPECT_EQ(error, EBUSY);
  EXPECT_TRUE(testutil::Exists(m_path));
  platform::UnmapDeviceFile(&m_mapping);
  EXPECT_TRUE(platform::RemoveDeviceFile(m_path.c_str(), &error)) << error;
  EXPECT_FALSE(testutil::Exists(m_path));
  EXPECT_FALSE(platform::RemoveDeviceFile(m_path.c_str(), &error));
  EXPECT_EQ(error, ENOENT);
}

TEST_F(DeviceOpenTest, TheVirtualDeviceAnswersThroughTheDeviceCalls) {
  MakeDevice("VX20Drv0");
  testutil::SetEnv("VEXA_VIRTUAL_DEVICE", "1");  // meaningful on Windows only
  const platform::DeviceHandle device = platform::CreateDevice("\\\\.\\VX20Drv0");
  ASSERT_NE(device, platform::kInvalidDevice) << platform::LastErrno();
  uint16_t word = 0;
  EXPECT_TRUE(platform::ReadDevice(device, &word, 2, 256));
  EXPECT_EQ(word, 0x1234);
  EXPECT_FALSE(platform::ReadDevice(device, &word, 2, -2));  // outside link memory
  EXPECT_EQ(platform::LastErrno(), EINVAL);
  EXPECT_TRUE(platform::CloseDevice(device));
  EXPECT_EQ(platform::CreateDevice("VX20Drv0"), platform::kInvalidDevice);  // not a device path
  EXPECT_EQ(platform::LastErrno(), EINVAL);
}

#ifdef _WIN32
// On Windows a device path means the board's driver unless the virtual device is chosen: a
// machine without the driver fails the open even when a virtual device of that name exists,
// and a choice the backend does not know is refused, not guessed at.
TEST_F(DeviceOpenTest, WindowsOpensTheVirtualDeviceOnlyWhenChosen) {
  MakeDevice("VX20Drv0");
  struct Case {
    const char* choice;
    bool opens;
    int error;
  };
  const Case cases[] = {{"", false, ENOENT}, {"0", false, ENOENT}, {"yes", false, EINVAL}, {"1", true, 0}};
  for (const Case& c : cases) {
    testutil::SetEnv("VEXA_VIRTUAL_DEVICE", c.choice);
    const platform::DeviceHandle device = platform::CreateDevice("\\\\.\\VX20Drv0");
    EXPECT_EQ(device != platform::kInvalidDevice, c.opens) << c.choice;
    if (device != platform::kInvalidDevice)
      platform::CloseDevice(device);
    else
      EXPECT_EQ(platform::LastErrno(), c.error) << c.choice;
  }
}
#endif

TEST_F(DeviceOpenTest, ASecondTakerOfALockFileLearnsTheHolder) {
  const std::string path = Work("once.lock");
  platform::LockFile first;
  long holder = -1;
  ASSERT_TRUE(first.TryAcquire(path.c_str(), &holder)) << platform::LastErrno();
  EXPECT_EQ(holder, 0);
  EXPECT_EQ(testutil::ReadFile(path), std::to_string(platform::CurrentProcessId()) + "\n");
  platform::LockFile second;
  EXPECT_FALSE(second.TryAcquire(path.c_str(), &holder));
  EXPECT_EQ(platform::LastErrno(), EWOULDBLOCK);
  EXPECT_EQ(holder, platform::CurrentProcessId());
  first.Release();
  EXPECT_EQ(testutil::ReadFile(path), "");
  EXPECT_TRUE(second.TryAcquire(path.c_str(), &holder));
}

// A request and its reply through a listener and a client, each side ending its stream; a
// client that sends more than the server takes, and one that never ends its request.
TEST_F(DeviceOpenTest, LocalRequestsGetTheirRepliesAndBoundsHold) {
  std::string runtime;
  ASSERT_TRUE(platform::RuntimeDir(runtime));
  const std::string path = runtime + "/test.sock";
  platform::LocalSocket nobody;
  EXPECT_FALSE(nobody.Connect(path));
  EXPECT_TRUE(platform::LastErrno() == ENOENT || platform::LastErrno() == ECONNREFUSED) << platform::LastErrno();

  platform::LocalListener listener;
  ASSERT_TRUE(listener.Listen(path)) << platform::LastErrno();
  struct Exchange {
    std::string request;
    bool endRequest;
    bool received;
    int error;
    std::string reply;
  };
  const Exchange exchanges[] = {
      {"status", true, true, 0, "ok: status"},
      {std::string(300, 'x'), true, false, EMSGSIZE, ""},
      {"half", false, false, ETIMEDOUT, ""},
  };
  for (const Exchange& e : exchanges) {
    std::string got;
    bool received = false;
    int error = 0;
    std::thread server([&] {
      platform::LocalSocket client;
      if (!listener.Accept(&client, 10000)) return;
      received = client.ReceiveAll(&got, 256, 300);
      error = received ? 0 : platform::LastErrno();
      if (received) {
        const std::string answer = "ok: " + got;
        client.SendAll(answer.data(), answer.size());
        client.ShutdownSend();
      }
    });
    platform::LocalSocket socket;
    std::string reply;
    if (socket.Connect(path)) {
      EXPECT_TRUE(socket.SendAll(e.request.data(), e.request.size())) << platform::LastErrno();
      // The server may already have hung up on a request that was too long.
      const bool ended = !e.endRequest || socket.ShutdownSend();
      if (e.received) {
        EXPECT_TRUE(ended) << platform::LastErrno();
        EXPECT_TRUE(socket.ReceiveAll(&reply, 1024, 10000)) << platform::LastErrno();
      }
    } else {
      ADD_FAILURE() << "connect: " << platform::LastErrno();
    }
    server.join();
    EXPECT_EQ(received, e.received) << e.request.substr(0, 10);
    EXPECT_EQ(error, e.error) << e.request.substr(0, 10);
    EXPECT_EQ(reply, e.reply);
  }
}

}  // namespace
