// The board libraries' driver path against the stand-in board driver (tools/win-driver): the
// test starts the driver as a kernel-driver service (vexaboard.sys beside the program), points it
// at the case's device folder and opens \\.\NAME without VEXA_VIRTUAL_DEVICE, so every request
// goes CreateFile/ReadFile/WriteFile/DeviceIoControl -> driver -> device file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/wire/driver_requests.h"
#include "tests/boards/boards_test_util.h"
#include "tools/win-driver/service.h"

namespace {

constexpr DWORD kNoSuchDevice = 433;  // ERROR_NO_SUCH_DEVICE, which mingw-w64's headers lack

class DriverTest : public boardtest::BoardLibTest {
 protected:
  static void SetUpTestSuite() { s_startFailure = windriver::StartDriver(); }

  void SetUp() override {
    ASSERT_EQ(s_startFailure, "");
    // Without it the libraries use the driver, which is what these cases are about.
    ASSERT_EQ(std::getenv("VEXA_VIRTUAL_DEVICE"), nullptr);
    BoardLibTest::SetUp();
    std::string device;
    ASSERT_TRUE(sim::Device::PathOf("VX20Drv0", &device));
    ASSERT_TRUE(windriver::SetDeviceFolder(device.substr(0, device.find_last_of("\\/"))));
  }

  // A device of the board type (its device base and number 0), kept for the case.
  wire::DeviceImage& MakeTypedDevice(wire::BoardType type) {
    std::string path;
    EXPECT_TRUE(sim::Device::PathOf(std::string(wire::FindBoardType(type)->deviceBase) + "0", &path));
    m_devices[0] = std::make_unique<sim::Device>();
    EXPECT_TRUE(m_devices[0]->Create(path, type));
    return m_devices[0]->Image();
  }

  HANDLE OpenDriver(const char* name) {
    const std::string path = std::string(wire::kDevicePathPrefix) + name;
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }

  static std::string s_startFailure;
};

std::string DriverTest::s_startFailure;

// A 40-byte GNC record naming buffer, for the direct requests.
void GncRecord(unsigned char* record, int direction, void* buffer, int32_t offset, int32_t size) {
  std::memset(record, 0, wire::kRegRecord64);
  const uint64_t address = reinterpret_cast<uintptr_t>(buffer);
  record[0] = static_cast<unsigned char>(direction);
  std::memcpy(record + 8, &address, 8);
  std::memcpy(record + 16, &offset, 4);
  std::memcpy(record + 20, &size, 4);
}

TEST_F(DriverTest, ControlRequestsAreCheckedForTheirRecordSizeAndCode) {
  wire::DeviceImage& image = MakeDevice(0, 0);
  image.PokeGnc(0x20, 0x1234);
  HANDLE h = OpenDriver("VX20Drv0");
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  struct Case {
    uint32_t code;
    DWORD inSize, outSize;
    DWORD error;  // 0: served
  };
  const Case cases[] = {
      {wire::kIoctlGnc, 40, 40, 0},
      {wire::kIoctlGnc, 28, 28, 0},
      {wire::kIoctlGnc, 24, 24, 0},
      {wire::kIoctlGnc, 32, 32, ERROR_INVALID_PARAMETER},
      {wire::kIoctlGnc, 0, 0, ERROR_INVALID_PARAMETER},
      {wire::kIoctlCfr, 41, 41, ERROR_INVALID_PARAMETER},
      {wire::kIoctlCfr, 12, 12, ERROR_INVALID_PARAMETER},
      {wire::kIoctlBoardInfo, 40, 40, 0},
      {wire::kIoctlBoardInfo, 28, 28, 0},
      {wire::kIoctlBoardInfo, 12, 12, 0},
      {wire::kIoctlBoardInfo, 24, 24, ERROR_INVALID_PARAMETER},
      {wire::kIoctlBoardInfo, 0, 0, ERROR_INVALID_PARAMETER},
      {wire::kIoctlResetHardware, 0, 0, 0},
      {0x90512004, 40, 40, ERROR_INVALID_FUNCTION},
      {0x90512014, 40, 40, ERROR_INVALID_FUNCTION},
      {0x90522010, 40, 40, ERROR_INVALID_FUNCTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << std::dec << " with " << c.inSize << " bytes");
    uint32_t value = 0;
    unsigned char record[64] = {};
    // The same GNC read in each register layout: a 28-byte record carries the whole address in
    // bytes 16..23, a 24-byte record has it there too (offset at 4, size at 8).
    GncRecord(record, 0, &value, 0x20, 2);
    if (c.inSize == wire::kRegRecord32) {
      const uint64_t address = reinterpret_cast<uintptr_t>(&value);
      const uint32_t low = static_cast<uint32_t>(address);
      const int32_t offset = 0x20, size = 2;
      std::memset(record, 0, sizeof record);
      std::memcpy(record + 4, &low, 4);
      std::memcpy(record + 8, &offset, 4);
      std::memcpy(record + 12, &size, 4);
      std::memcpy(record + 16, &address, 8);
    } else if (c.inSize == wire::kRegRecord24) {
      const uint64_t address = reinterpret_cast<uintptr_t>(&value);
      const int32_t offset = 0x20, size = 2;
      std::memset(record, 0, sizeof record);
      std::memcpy(record + 4, &offset, 4);
      std::memcpy(record + 8, &size, 4);
      std::memcpy(record + 16, &address, 8);
    }
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(h, c.code, record, c.inSize, record, c.outSize, &returned, nullptr);
    if (c.error == 0) {
      EXPECT_TRUE(ok) << GetLastError();
      if (c.code == wire::kIoctlGnc) {
        EXPECT_EQ(value, 0x1234u);
      }
      if (c.code == wire::kIoctlBoardInfo) {
        EXPECT_EQ(returned, c.outSize);
      }
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(value, 0u);
    }
  }
  EXPECT_EQ(image.ResetCount(), 1u);
  CloseHandle(h);
}

TEST_F(DriverTest, PositionedTransfersReachTheDeviceImage) {
  wire::DeviceImage& image = MakeDevice(0, 0);
  image.PokeWord(100, 0xBEEF);
  HANDLE h = OpenDriver("VX20Drv0");
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  uint16_t words[2] = {};
  OVERLAPPED at{};
  at.Offset = 200;
  DWORD moved = 0;
  ASSERT_TRUE(ReadFile(h, words, 4, &moved, &at)) << GetLastError();
  EXPECT_EQ(moved, 4u);
  EXPECT_EQ(words[0], 0xBEEF);
  const uint16_t out[2] = {0x0102, 0x0304};
  at.Offset = 2 * 300;
  ASSERT_TRUE(WriteFile(h, out, 4, &moved, &at)) << GetLastError();
  EXPECT_EQ(image.PeekWord(300), 0x0102);
  EXPECT_EQ(image.PeekWord(301), 0x0304);
  // Outside link memory, and with the device's read fault switched on: refused.
  at.Offset = wire::kLinkBytes - 2;
  EXPECT_FALSE(ReadFile(h, words, 4, &moved, &at));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  image.SetFailRead(true);
  at.Offset = 200;
  EXPECT_FALSE(ReadFile(h, words, 2, &moved, &at));
  CloseHandle(h);
}

// A device number without a device file is no device: on Windows the open is refused (not
// found); Wine does not wait for a driver's answer to an open (CreateFile succeeds whatever it
// says), so there every request on the handle is refused instead (no such device).
TEST_F(DriverTest, DeviceWithoutItsFileServesNothing) {
  HANDLE h = OpenDriver("VX20Drv1");
  if (h == INVALID_HANDLE_VALUE) {
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    return;
  }
  uint16_t word = 0;
  OVERLAPPED at{};
  DWORD moved = 0;
  EXPECT_FALSE(ReadFile(h, &word, 2, &moved, &at));
  EXPECT_EQ(GetLastError(), kNoSuchDevice);
  EXPECT_FALSE(WriteFile(h, &word, 2, &moved, &at));
  unsigned char info[wire::kInfoRecordBytes] = {};
  EXPECT_FALSE(DeviceIoControl(h, wire::kIoctlBoardInfo, info, sizeof info, info, sizeof info, &moved, nullptr));
  CloseHandle(h);
}

// Each register record layout of the libraries moves the caller's buffer both ways: VX20Mst's
// 40-byte records (the exported GNC and CFR functions), K3VXMst's 28-byte records (the duplex
// output it writes to GNC word 6) and VX20eMst's 24-byte records (the switch it reads from GNC
// word 6 to find the board's device).
TEST_F(DriverTest, BoardLibrariesOfEachRecordSizeReachTheRegisterSpaces) {
  auto bind = [this](const char* library, const char* function) {
    m_lib = m_lib ? m_lib : boardtest::LoadBoardLibrary(library);
    EXPECT_NE(m_lib, nullptr) << library << ": " << platform::LastLoadError();
    return m_lib ? platform::GetProcAddress(m_lib, function) : nullptr;
  };
  {
    SCOPED_TRACE("VX20Mst");
    wire::DeviceImage& image = MakeTypedDevice(wire::BoardType::VX20Mst);
    auto open = reinterpret_cast<uint32_t (*)(int)>(bind("VX20Mst", "VX_open"));
    auto setGnc = reinterpret_cast<uint32_t (*)(int, uint16_t*, int, int)>(bind("VX20Mst", "VX_SetGNC"));
    auto getCfr = reinterpret_cast<uint32_t (*)(int, uint16_t*, int, int)>(bind("VX20Mst", "VX_GetCFR"));
    ASSERT_TRUE(open && setGnc && getCfr);
    ASSERT_EQ(open(0), 0u);
    uint16_t value = 0x5A5A;
    EXPECT_EQ(setGnc(0, &value, 0x40, 2), 0u);
    EXPECT_EQ(image.PeekGnc(0x40), 0x5A5A);
    image.PokeCfr(0x10, 0xC3C3);
    value = 0;
    EXPECT_EQ(getCfr(0, &value, 0x10, 2), 0u);
    EXPECT_EQ(value, 0xC3C3);
    Unload();
  }
  {
    SCOPED_TRACE("K3VXMst");
    wire::DeviceImage& image = MakeTypedDevice(wire::BoardType::K3VXMst);
    auto open = reinterpret_cast<uint32_t (*)(int)>(bind("K3VXMst", "VX_open"));
    auto configAll = reinterpret_cast<uint32_t (*)(int, int, int, int, int)>(bind("K3VXMst", "VX_configAll"));
    ASSERT_TRUE(open && configAll);
    ASSERT_EQ(open(0), 0u);
    image.PokeGnc(wire::kGncWord6, 0);
    EXPECT_EQ(configAll(0, 0, 1, 0, 0), 0u);
    EXPECT_EQ(image.PeekGnc(wire::kGncWord6), 1);
    Unload();
  }
  {
    SCOPED_TRACE("VX20eMst");
    MakeTypedDevice(wire::BoardType::VX20eMst).SetSwitch(2);
    auto open = reinterpret_cast<uint32_t (*)(int)>(bind("VX20eMst", "VX_open"));
    ASSERT_TRUE(open);
    // Only the device whose switch reads 2 through the driver is board 2; there is no board 1.
    EXPECT_EQ(open(2), 0u);
    EXPECT_NE(open(1), 0u);
    Unload();
  }
}

// What the driver refuses, the library reports as its register functions do (12); a board
// information request it refuses is not reported.
TEST_F(DriverTest, RefusedRequestsAreReportedAsTheLibrarySays) {
  wire::DeviceImage& image = MakeDevice(0, 0);
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_EQ(api.open(0), 0u);
  uint16_t value = 0;
  EXPECT_EQ(api.GetGNC(0, &value, static_cast<int>(wire::kGncBytes), 2), 12u);  // outside the space
  image.SetFailControl(wire::kFailCfr);
  EXPECT_EQ(api.GetCFR(0, &value, 0, 2), 12u);
  image.SetFailControl(wire::kFailInfo);
  unsigned char info[wire::kInfoRecordBytes] = {};
  EXPECT_EQ(api.boardinfo(0, info), 0u);
  image.SetFailControl(0);
  EXPECT_EQ(api.GetCFR(0, &value, 0, 2), 0u);
  EXPECT_EQ(api.close(0), 0u);
}

}  // namespace
