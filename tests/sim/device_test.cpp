// The virtual board device: transfers and their bounds, control requests and their record
// layouts, fault switches, the switch bits, and word atomicity between two processes.
#include "sim/device.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/platform/device.h"
#include "support/platform/error.h"
#include "support/wire/driver_requests.h"
#include "support/wire/line_window.h"
#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"
#include "tests/sim/sim_test_util.h"

namespace {

using platform::DeviceHandle;
using platform::kInvalidDevice;

// Each test gets a fresh VX20Mst device at the path for "VX20Drv0" and also a driver-style handle
// opened by the "\\.\VX20Drv0" name. Tests move data through the handle and check it against the
// device's image, or the other way round.
class DeviceTest : public testutil::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(sim::Device::MakeDeviceDir());
    ASSERT_TRUE(sim::Device::PathOf("VX20Drv0", &m_path));
    // The device file must exist before CreateDevice, because opening a name with no file behind
    // it fails with ENOENT, as OpenRefusesOtherPathsAndFiles shows.
    ASSERT_TRUE(m_dev.Create(m_path, wire::BoardType::VX20Mst));
    m_h = platform::CreateDevice("\\\\.\\VX20Drv0");
    ASSERT_NE(m_h, kInvalidDevice);
  }
  void TearDown() override {
    // m_h stays kInvalidDevice if SetUp stopped before the open, so the guard skips the close.
    if (m_h != kInvalidDevice) platform::CloseDevice(m_h);
    m_dev.Close();
    TempDirTest::TearDown();
  }
  // Reads the whole backing file, header included, so tests can check byte positions on disk and
  // not only through the image.
  std::string FileBytes() { return testutil::ReadFile(m_path); }

  std::string m_path;
  sim::Device m_dev;
  DeviceHandle m_h = kInvalidDevice;
};

// Word n sits at byte 2n of link memory, and link memory starts at kLinkOffset in the file. For
// example, word 2761 is at bytes kLinkOffset+5522 and +5523, with low byte 0xCD first. The read
// then records offset 5520 and 6 bytes in the header.
TEST_F(DeviceTest, WordsLandAtTwiceTheirNumber) {
  const uint16_t in[3] = {0x1234, 0xABCD, 0x0F0F};
  ASSERT_TRUE(platform::WriteDevice(m_h, in, 6, 2 * 2760));
  EXPECT_EQ(m_dev.Image().PeekWord(2760), 0x1234);
  EXPECT_EQ(m_dev.Image().PeekWord(2762), 0x0F0F);
  const std::string bytes = FileBytes();
  EXPECT_EQ(static_cast<unsigned char>(bytes[wire::kLinkOffset + 2 * 2761]), 0xCD);
  EXPECT_EQ(static_cast<unsigned char>(bytes[wire::kLinkOffset + 2 * 2761 + 1]), 0xAB);
  uint16_t out[3] = {};
  ASSERT_TRUE(platform::ReadDevice(m_h, out, 6, 2 * 2760));
  EXPECT_EQ(0, std::memcmp(in, out, 6));
  EXPECT_EQ(m_dev.Image().Header().lastReadOffset, 2 * 2760);
  EXPECT_EQ(m_dev.Image().Header().lastReadBytes, 6);
}

// A one-byte write at byte 20 changes the low byte of word 10 (0xAAAA becomes 0xAA55). Byte 21
// changes its high byte (0xAA55 becomes 0x5555).
TEST_F(DeviceTest, OneByteTransferTouchesOneByte) {
  m_dev.Image().PokeWord(10, 0xAAAA);
  const uint8_t b = 0x55;
  ASSERT_TRUE(platform::WriteDevice(m_h, &b, 1, 20));
  EXPECT_EQ(m_dev.Image().PeekWord(10), 0xAA55);
  ASSERT_TRUE(platform::WriteDevice(m_h, &b, 1, 21));
  EXPECT_EQ(m_dev.Image().PeekWord(10), 0x5555);
}

struct RangeCase {
  const char* name;
  int64_t offset;
  int64_t bytes;
  bool ok;
};
class DeviceRangeTest : public DeviceTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(DeviceRangeTest, TransfersOutsideLinkMemoryAreRefusedWhole) {
  const RangeCase& c = GetParam();
  const std::string before = FileBytes();
  // The buffer has c.bytes only for counts from 1 to 1 MiB, and 16 bytes otherwise, so the
  // negative and huge cases allocate nothing large. Every case runs once as a write and once as a
  // read, and both must return c.ok.
  std::vector<unsigned char> data(c.bytes > 0 && c.bytes < (1 << 20) ? c.bytes : 16, 0x5A);
  errno = 0;
  EXPECT_EQ(platform::WriteDevice(m_h, data.data(), c.bytes, c.offset), c.ok);
  EXPECT_EQ(platform::ReadDevice(m_h, data.data(), c.bytes, c.offset), c.ok);
  std::string after = FileBytes();
  // Header counters change with every request; compare everything behind the header.
  if (c.ok) {
    // For accepted transfers, the bytes that were written are copied back from the snapshot. After
    // that, any difference behind the header means a byte outside the range moved.
    for (int64_t i = 0; i < c.bytes; ++i)
      after[wire::kLinkOffset + c.offset + i] = before[wire::kLinkOffset + c.offset + i];
  } else {
    // A refused transfer is refused whole and sets kDeviceBadRequest.
    EXPECT_EQ(platform::LastErrno(), wire::kDeviceBadRequest);
  }
  EXPECT_EQ(before.substr(wire::kHeaderBytes), after.substr(wire::kHeaderBytes));
}

// The edges are each one byte apart: a zero-byte transfer exactly at kLinkBytes passes, while
// lastWord plus one byte fails. In wrapAround, offset plus count goes past INT64_MAX, and that
// case must still be refused.
INSTANTIATE_TEST_SUITE_P(Bounds, DeviceRangeTest,
                         ::testing::Values(RangeCase{"start", 0, 2, true}, RangeCase{"zeroBytes", 100, 0, true},
                                           RangeCase{"zeroAtEnd", wire::kLinkBytes, 0, true},
                                           RangeCase{"lastWord", wire::kLinkBytes - 2, 2, true},
                                           RangeCase{"wholeMemory", 0, wire::kLinkBytes, true},
                                           RangeCase{"pastEndByOne", wire::kLinkBytes - 2, 3, false},
                                           RangeCase{"afterEnd", wire::kLinkBytes, 2, false},
                                           RangeCase{"negativeOffset", -2, 4, false},
                                           RangeCase{"negativeCount", 10, -2, false},
                                           RangeCase{"hugeOffset", int64_t{1} << 40, 2, false},
                                           RangeCase{"hugeCount", 2, int64_t{1} << 40, false},
                                           RangeCase{"wrapAround", INT64_MAX - 1, 4, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Word 5 is byte 10. The refused write must leave it at 0x1111, and the refused read must leave
// the caller's buffer at 0x2222. The final read succeeds even though failWrite is still set, so
// each switch gates only its own direction.
TEST_F(DeviceTest, FaultSwitchesRefuseAndMoveNothing) {
  m_dev.Image().PokeWord(5, 0x1111);
  uint16_t v = 0x2222;
  m_dev.Image().SetFailWrite(true);
  EXPECT_FALSE(platform::WriteDevice(m_h, &v, 2, 10));
  EXPECT_EQ(platform::LastErrno(), wire::kDeviceFault);
  EXPECT_EQ(m_dev.Image().PeekWord(5), 0x1111);
  m_dev.Image().SetFailRead(true);
  EXPECT_FALSE(platform::ReadDevice(m_h, &v, 2, 10));
  EXPECT_EQ(v, 0x2222);
  m_dev.Image().SetFailRead(false);
  EXPECT_TRUE(platform::ReadDevice(m_h, &v, 2, 10));
  EXPECT_EQ(v, 0x1111);
}

TEST_F(DeviceTest, StuckWordKeepsItsValueWhileOthersChange) {
  // Stuck word 128 falls in the middle of a three-word write starting at byte 254. Its neighbours
  // 127 and 129 take 1 and 3, while 128 keeps 0x00F0. That value was set by PokeWord after
  // AddStuckWord, so a direct poke still reaches a stuck word.
  ASSERT_TRUE(m_dev.Image().AddStuckWord(128));
  m_dev.Image().PokeWord(128, 0x00F0);
  const uint16_t in[3] = {1, 2, 3};
  EXPECT_TRUE(platform::WriteDevice(m_h, in, 6, 2 * 127));
  EXPECT_EQ(m_dev.Image().PeekWord(127), 1);
  EXPECT_EQ(m_dev.Image().PeekWord(128), 0x00F0);
  EXPECT_EQ(m_dev.Image().PeekWord(129), 3);
}

// Register request records as the three driver layouts carry them.
std::vector<unsigned char> Record(uint32_t size, uint32_t direction, void* buffer, int32_t offset, int32_t bytes) {
  std::vector<unsigned char> r(size, 0xEE);  // reserved and padding bytes carry no meaning
  // The 40-byte layout has a direction byte at 0, a 64-bit address at 8, the offset at 16 and the
  // byte count at 20.
  const uint64_t address = reinterpret_cast<uintptr_t>(buffer);
  if (size == 40) {
    r[0] = static_cast<unsigned char>(direction);
    std::memcpy(&r[8], &address, 8);
    std::memcpy(&r[16], &offset, 4);
    std::memcpy(&r[20], &bytes, 4);
  } else if (size == 28) {
    // The 28-byte layout carries the low 32 bits of the address at 4 and the full 64-bit address
    // again at 16, with the offset and count in between.
    r[0] = static_cast<unsigned char>(direction);
    const uint32_t low = static_cast<uint32_t>(address);
    std::memcpy(&r[4], &low, 4);
    std::memcpy(&r[8], &offset, 4);
    std::memcpy(&r[12], &bytes, 4);
    std::memcpy(&r[16], &address, 8);
  } else {
    // The 24-byte layout stores the direction as a 32-bit value, followed by the offset and count,
    // with the address at 16.
    std::memcpy(&r[0], &direction, 4);
    std::memcpy(&r[4], &offset, 4);
    std::memcpy(&r[8], &bytes, 4);
    std::memcpy(&r[16], &address, 8);
  }
  return r;
}

class DeviceRecordTest : public DeviceTest, public ::testing::WithParamInterface<uint32_t> {};

// Direction 1 copies from the caller's buffer into the register block and 0 copies out of it. Only
// the 2 requested bytes move, so 0xBEEF lands at GNC 0x20 while 0x22 stays 0. Likewise, got
// receives 0x1357 with its upper half still zero.
TEST_P(DeviceRecordTest, RegisterRequestsMoveSizeBytesAtOffset) {
  const uint32_t size = GetParam();
  uint32_t value = 0xBEEF;
  auto set = Record(size, 1, &value, 0x20, 2);
  uint32_t returned = 99;
  ASSERT_TRUE(platform::DeviceIoControl(m_h, wire::kIoctlGnc, set.data(), size, set.data(), size, &returned));
  EXPECT_EQ(m_dev.Image().PeekGnc(0x20), 0xBEEF);
  EXPECT_EQ(m_dev.Image().PeekGnc(0x22), 0);
  m_dev.Image().PokeCfr(6, 0x1357);
  uint32_t got = 0;
  auto get = Record(size, 0, &got, 6, 2);
  ASSERT_TRUE(platform::DeviceIoControl(m_h, wire::kIoctlCfr, get.data(), size, get.data(), size, &returned));
  EXPECT_EQ(got, 0x1357u);  // only the two bytes asked for
  // kGncBytes-1 plus 2 bytes ends one byte past the GNC block. A negative offset, direction 2 and
  // a null buffer must each be refused in every layout too.
  auto outside = Record(size, 0, &got, wire::kGncBytes - 1, 2);
  EXPECT_FALSE(platform::DeviceIoControl(m_h, wire::kIoctlGnc, outside.data(), size, outside.data(), size, &returned));
  auto negative = Record(size, 1, &value, -2, 2);
  EXPECT_FALSE(
      platform::DeviceIoControl(m_h, wire::kIoctlGnc, negative.data(), size, negative.data(), size, &returned));
  auto badDirection = Record(size, 2, &value, 0, 2);
  EXPECT_FALSE(
      platform::DeviceIoControl(m_h, wire::kIoctlGnc, badDirection.data(), size, badDirection.data(), size, &returned));
  auto noBuffer = Record(size, 0, nullptr, 0, 2);
  EXPECT_FALSE(
      platform::DeviceIoControl(m_h, wire::kIoctlGnc, noBuffer.data(), size, noBuffer.data(), size, &returned));
}

INSTANTIATE_TEST_SUITE_P(Layouts, DeviceRecordTest, ::testing::Values(40u, 28u, 24u));

// Each of these sizes is refused even though the first 40 bytes hold a valid request, so the size
// alone decides the layout. An unknown control code and null buffers are refused too.
TEST_F(DeviceTest, OtherRecordSizesAndCodesAreRefused) {
  uint32_t value = 0;
  auto r = Record(40, 0, &value, 0, 2);
  uint32_t returned;
  for (uint32_t size : {0u, 12u, 32u, 39u})
    EXPECT_FALSE(platform::DeviceIoControl(m_h, wire::kIoctlGnc, r.data(), size, r.data(), size, &returned)) << size;
  EXPECT_FALSE(platform::DeviceIoControl(m_h, 0x90512004, r.data(), 40, r.data(), 40, &returned));
  EXPECT_FALSE(platform::DeviceIoControl(m_h, wire::kIoctlGnc, nullptr, 40, nullptr, 40, &returned));
}

TEST_F(DeviceTest, BoardInfoAnswersInEachDriverLayout) {
  unsigned char* info = m_dev.Image().InfoRecord();
  // Byte i holds i+1, so every output byte shows which source byte it was copied from, and a zero
  // means nothing was copied.
  for (int i = 0; i < 40; ++i) info[i] = static_cast<unsigned char>(i + 1);
  struct Case {
    uint32_t size;
    std::vector<int> sourceOffsets;
  };
  // The 40- and 28-byte answers are the leading bytes of the record. The 12-byte answer takes
  // bytes 0..7 and then bytes 24..27.
  const Case cases[] = {{40, {}}, {28, {}}, {12, {0, 1, 2, 3, 4, 5, 6, 7, 24, 25, 26, 27}}};
  for (const Case& c : cases) {
    std::vector<unsigned char> out(64, 0);
    uint32_t returned = 0;
    ASSERT_TRUE(
        platform::DeviceIoControl(m_h, wire::kIoctlBoardInfo, out.data(), c.size, out.data(), c.size, &returned));
    EXPECT_EQ(returned, c.size);
    for (uint32_t i = 0; i < c.size; ++i) {
      const int from = c.sourceOffsets.empty() ? static_cast<int>(i) : c.sourceOffsets[i];
      EXPECT_EQ(out[i], from + 1) << c.size << " byte " << i;
    }
    // out has 64 bytes and is zeroed, so the byte just past each answer must stay 0. A 16-byte
    // request matches none of the layouts and is refused.
    EXPECT_EQ(out[c.size], 0) << "nothing written past the record";
  }
  std::vector<unsigned char> out(64, 0);
  uint32_t returned;
  EXPECT_FALSE(platform::DeviceIoControl(m_h, wire::kIoctlBoardInfo, out.data(), 16, out.data(), 16, &returned));
}

TEST_F(DeviceTest, HardwareResetCountsAndControlFaultsRefuse) {
  uint32_t returned;
  EXPECT_TRUE(platform::DeviceIoControl(m_h, wire::kIoctlResetHardware, nullptr, 0, nullptr, 0, &returned));
  EXPECT_TRUE(platform::DeviceIoControl(m_h, wire::kIoctlResetHardware, nullptr, 0, nullptr, 0, &returned));
  EXPECT_EQ(m_dev.Image().ResetCount(), 2u);
  // The fault bits are per request code. Reset and GNC are refused, and the reset count stays at
  // 2, while a CFR request at the same offset 0x54 still succeeds.
  m_dev.Image().SetFailControl(wire::kFailReset | wire::kFailGnc);
  EXPECT_FALSE(platform::DeviceIoControl(m_h, wire::kIoctlResetHardware, nullptr, 0, nullptr, 0, &returned));
  EXPECT_EQ(m_dev.Image().ResetCount(), 2u);
  uint32_t value = 0;
  auto gnc = Record(40, 0, &value, 0x54, 2);
  EXPECT_FALSE(platform::DeviceIoControl(m_h, wire::kIoctlGnc, gnc.data(), 40, gnc.data(), 40, &returned));
  auto cfr = Record(40, 0, &value, 0x54, 2);
  EXPECT_TRUE(platform::DeviceIoControl(m_h, wire::kIoctlCfr, cfr.data(), 40, cfr.data(), 40, &returned));
}

// The switch number sets bits 11 and 8, and a bit is clear when the switch is on. Number 0 sets
// both (0x0900) and 3 clears both. With 0x12F6, where both bits are already clear, number 1 gives
// 0x1AF6 and every other bit is unchanged.
TEST_F(DeviceTest, SwitchIsBits8And11ActiveLow) {
  m_dev.Image().PokeGnc(wire::kBoardControlWord, 0x12F6);  // other bits must survive
  const struct {
    int number;
    uint16_t bits;
  } cases[] = {{0, 0x0900}, {1, 0x0800}, {2, 0x0100}, {3, 0x0000}};
  for (const auto& c : cases) {
    m_dev.Image().SetSwitch(c.number);
    EXPECT_EQ(m_dev.Image().PeekGnc(wire::kBoardControlWord), (0x12F6 & ~0x0900) | c.bits) << c.number;
    EXPECT_EQ(m_dev.Image().Switch(), c.number);
  }
}

// Names must start with "\\.\" and name a single plain file in the device directory. A missing
// file gives ENOENT, and a file of full size without a device header gives ENODEV. Creating a
// device over an existing one fails with EEXIST.
TEST_F(DeviceTest, OpenRefusesOtherPathsAndFiles) {
  testutil::WriteFile(m_runtime + "/dev/NotADevice", std::string(wire::kFileBytes, 'x'));
  testutil::WriteFile(m_runtime + "/dev/Short", "VXBOARD");
  const struct {
    const char* path;
    int error;
  } cases[] = {
      {"\\\\.\\Missing", ENOENT}, {"\\\\.\\NotADevice", ENODEV}, {"\\\\.\\Short", EINVAL}, {"\\\\.\\..", EINVAL},
      {"\\\\.\\a/b", EINVAL},     {"VX20Drv0", EINVAL},          {"\\\\.\\", EINVAL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::CreateDevice(c.path), kInvalidDevice) << c.path;
    EXPECT_EQ(platform::LastErrno(), c.error) << c.path;
  }
  EXPECT_EQ(platform::CreateDevice(nullptr), kInvalidDevice);
  EXPECT_FALSE(platform::CloseDevice(kInvalidDevice));
  uint16_t v;
  EXPECT_FALSE(platform::ReadDevice(kInvalidDevice, &v, 2, 0));
  sim::Device other;
  EXPECT_FALSE(other.Create(m_path, wire::BoardType::VX20Mst));
  EXPECT_EQ(other.Error(), EEXIST);
}

// What a read through the driver shows of the link: the words as written while a simulator
// cycles it or none ever drove the device; the no-answer bit in the status word of every ID
// 1..63 and the link-down bit in the SSR of every line the simulator drove, once it stopped or
// ran no cycle within the watchdog time.
uint64_t g_nowNs = 0;
// Every time the image asks for the current time it gets g_nowNs, so each case can set its time
// before reading.
uint64_t FakeClock() { return g_nowNs; }

TEST(DeviceLinkTest, ReadsShowALinkThatDoesNotCycle) {
  // The image lives in a plain memory buffer, so the link state depends only on the calls and
  // times given here, with no simulator process.
  std::vector<unsigned char> bytes(wire::kFileBytes);
  ASSERT_TRUE(wire::DeviceImage::Format(bytes.data(), bytes.size(), wire::BoardType::VX20Mst));
  wire::DeviceImage image(bytes.data(), bytes.size());
  image.SetClock(&FakeClock);
  const uint32_t watched[] = {1, 3, 63, 705, 2048 + 1, 2048 + 63, 2048 + 705};
  const uint32_t plain[] = {0, 64, 128 + 3, 704, 706, 2048, 2048 + 64, 4096 + 3, 4096 + 705};
  for (uint32_t w : watched) image.PokeWord(w, 0x0012);
  for (uint32_t w : plain) image.PokeWord(w, 0x0012);
  // lateNs is the watchdog time plus three cycles (3,000,000 ns at 1000 us) plus 1 ns. Fresh, one
  // nanosecond before that after the attach, is still cycling, and Late is down.
  const uint64_t cycleUs = 1000, lateNs = wire::kLinkWatchdogNs + 3 * cycleUs * 1000 + 1;
  enum Step { kNever, kAttached, kFresh, kLate, kCycledAgain, kDetached };
  const struct {
    Step step;
    uint64_t nowNs;
    bool down;
  } cases[] = {
      {kNever, 5'000'000'000, false},
      {kAttached, 1'000'000'000, false},
      {kFresh, 1'000'000'000 + lateNs - 1, false},
      {kLate, 1'000'000'000 + lateNs, true},
      {kCycledAgain, 1'000'000'000 + lateNs, false},
      {kDetached, 1'000'000'000 + lateNs, true},
  };
  // The cases run in order on one image, so each step depends on the ones before it. kNever at 5 s
  // shows that a link that was never attached is never down. kCycledAgain at the late time shows
  // that one LinkCycled call clears down, and DetachLink sets it again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    g_nowNs = c.nowNs;
    if (c.step == kAttached) image.AttachLink(77, cycleUs, 2, 2048, c.nowNs);
    if (c.step == kCycledAgain) image.LinkCycled(c.nowNs);
    if (c.step == kDetached) image.DetachLink();
    EXPECT_EQ(image.LinkStateAt(c.nowNs), c.step == kNever ? wire::LinkState::kNone
                                          : c.down         ? wire::LinkState::kDown
                                                           : wire::LinkState::kCycling);
    // Word by word, and as one read of the whole link memory.
    std::vector<uint16_t> all(wire::kLinkWords);
    int error = 0;
    // The whole link memory is read in one call as well as word by word, so both paths must add
    // the same bit.
    ASSERT_TRUE(image.Read(0, all.data(), wire::kLinkBytes, &error));
    for (uint32_t w : watched) {
      uint16_t v = 0;
      ASSERT_TRUE(image.Read(2 * w, &v, 2, &error));
      // When the link is down, watched words read with bit 15 added (0x0012 becomes 0x8012), and
      // reading the high byte alone shows 0x80. Plain words never change, and PeekWord shows the
      // stored value is untouched.
      EXPECT_EQ(v, c.down ? 0x8012 : 0x0012) << "word " << w;
      EXPECT_EQ(all[w], v) << "word " << w;
      uint8_t high = 0;
      ASSERT_TRUE(image.Read(2 * w + 1, &high, 1, &error));
      EXPECT_EQ(high, c.down ? 0x80 : 0x00) << "high byte of word " << w;
    }
    for (uint32_t w : plain) {
      uint16_t v = 0;
      ASSERT_TRUE(image.Read(2 * w, &v, 2, &error));
      EXPECT_EQ(v, 0x0012) << "word " << w;
      EXPECT_EQ(all[w], 0x0012) << "word " << w;
    }
    EXPECT_EQ(image.PeekWord(3), 0x0012) << "the stored word never changes";
  }
}

// A word written by one process is never seen half-written by another.
TEST_F(DeviceTest, WordNeverTearsBetweenProcesses) {
  // The child process writes word 2049 through its own handle and prints "ready" once it is
  // writing. Only 0x0000 and 0xFFFF count as whole values.
  testutil::Child writer({"hammer", "VX20Drv0", "2049"});
  ASSERT_TRUE(writer.Started());
  ASSERT_EQ(writer.ReadLine(), "ready");
  uint64_t zeros = 0, ones = 0, torn = 0;
  // Read at least 2 million times and until both values were seen (the writer may not get the
  // processor at once on a busy machine).
  for (uint64_t i = 0; i < 2000000 || ((zeros == 0 || ones == 0) && i < 400000000); ++i) {
    // A read that filled nothing would leave 0x1234 and count as torn.
    uint16_t v = 0x1234;
    ASSERT_TRUE(platform::ReadDevice(m_h, &v, 2, 2 * 2049));
    if (v == 0x0000)
      ++zeros;
    else if (v == 0xFFFF)
      ++ones;
    else
      ++torn;
  }
  EXPECT_EQ(writer.Finish(), 0);
  EXPECT_EQ(torn, 0u);
  EXPECT_GT(zeros, 0u);
  EXPECT_GT(ones, 0u);
}

// A second create of VX20Drv1, an unknown board type and a poke at word 8192 must all fail. The
// device is then reopened to check that each setting the commands made was kept in the file.
TEST_F(DeviceTest, CommandLineMakesAndMisconfiguresDevices) {
  auto run = [](const std::vector<std::string>& args) {
    std::string out;
    return simtest::RunSim(args, &out);
  };
  EXPECT_EQ(run({"device", "create", "VX20Drv1", "VX20Mst", "2"}), 0);
  EXPECT_NE(run({"device", "create", "VX20Drv1", "VX20Mst"}), 0);
  EXPECT_NE(run({"device", "create", "VX20Drv2", "NoSuchBoard"}), 0);
  EXPECT_EQ(run({"device", "fault", "VX20Drv1", "stuck", "128"}), 0);
  EXPECT_EQ(run({"device", "fault", "VX20Drv1", "read", "on"}), 0);
  EXPECT_EQ(run({"device", "fault", "VX20Drv1", "control", "gnc,reset"}), 0);
  EXPECT_EQ(run({"device", "poke", "VX20Drv1", "704", "0x3f"}), 0);
  EXPECT_EQ(run({"device", "show", "VX20Drv1", "700", "8"}), 0);
  EXPECT_NE(run({"device", "poke", "VX20Drv1", "8192", "1"}), 0);
  EXPECT_NE(run({"device", "fault", "VX20Drv1", "control", "bogus"}), 0);
  sim::Device d;
  std::string path;
  ASSERT_TRUE(sim::Device::PathOf("VX20Drv1", &path));
  ASSERT_TRUE(d.Open(path));
  // The trailing "2" from the first create becomes the switch number, and "gnc,reset" becomes both
  // control fault bits.
  EXPECT_EQ(d.Image().Switch(), 2);
  EXPECT_TRUE(d.Image().IsStuck(128));
  EXPECT_EQ(d.Image().Header().failRead, 1u);
  EXPECT_EQ(d.Image().Header().failControl, static_cast<uint32_t>(wire::kFailGnc | wire::kFailReset));
  EXPECT_EQ(d.Image().PeekWord(704), 0x3F);
  EXPECT_EQ(d.Image().Type(), wire::BoardType::VX20Mst);
}

}  // namespace
