// Board library VX20Mst over virtual board devices: lifecycle, argument checks, line control,
// memory access, register access, log lines and bad input.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "tests/boards/boards_test_util.h"

namespace {

using boardtest::BoardLibTest;

constexpr int kLine1 = 2048;

TEST_F(BoardLibTest, IdentityTexts) {
  Load();
  char text[64];
  // Filled with 'x' so that a byte written past the 25 name characters and their terminator would
  // show at text[26].
  std::memset(text, 'x', sizeof text);
  api.boardname(text);
  EXPECT_EQ(0, std::memcmp(text, "LCX20 PCI-KBM-40,41,42,43", 26));
  EXPECT_EQ(text[26], 'x');
  api.dllname(text);
  EXPECT_STREQ(text, "VX20Mst.dll");
  api.version(text);
  EXPECT_STREQ(text, "1.00.0");
  EXPECT_EQ(api.maxline(), 2);
}

TEST_F(BoardLibTest, OpenTwiceThenCloseTwice) {
  MakeDevice(0, 0);
  Load();
  EXPECT_EQ(api.open(0), 0u);
  // A second open of an open board reports 1 and leaves it open only once: one close shuts it, and
  // closing a shut board reports 2.
  EXPECT_EQ(api.open(0), 1u);
  EXPECT_EQ(api.close(0), 0u);
  EXPECT_EQ(api.close(0), 2u);
  EXPECT_EQ(api.open(0), 0u);  // may be opened again
}

struct CheckCase {
  const char* name;
  int board, line, id;
  uint32_t result;
};
class StartCheckTest : public BoardLibTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(StartCheckTest, RangeChecksInTheirOrderLeaveScrAlone) {
  const CheckCase& c = GetParam();
  MakeDevice(0, 0).PokeWord(704, 0x1234);
  Load();
  ASSERT_EQ(api.open(0), 0u);
  EXPECT_EQ(api.start(c.board, c.line, c.id), c.result);
  EXPECT_EQ(api.single_start(c.board, c.line, c.id), c.result);
  EXPECT_EQ(Dev(0).PeekWord(704), 0x1234);
  EXPECT_EQ(Dev(0).PeekWord(kLine1 + 704), 0);
}

// Board 1 is in range but not open and gives 2; any range fault gives 3, even on a board not open
// (notOpenButIdBad), so the range checks come before the open check.
INSTANTIATE_TEST_SUITE_P(Cases, StartCheckTest,
                         ::testing::Values(CheckCase{"idAbove", 0, 0, 64, 3}, CheckCase{"idNegative", 0, 0, -1, 3},
                                           CheckCase{"lineAbove", 0, 2, 5, 3}, CheckCase{"lineNegative", 0, -1, 5, 3},
                                           CheckCase{"boardNotOpen", 1, 0, 5, 2}, CheckCase{"allBad", 7, 5, 99, 3},
                                           CheckCase{"boardNegative", -1, 0, 5, 3},
                                           CheckCase{"boardHuge", 0x7FFFFFFF, 0, 5, 3},
                                           CheckCase{"notOpenButIdBad", 1, 0, 64, 3},
                                           CheckCase{"idHuge", 0, 0, INT32_MIN, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardLibTest, StartSingleStartStopWriteScr) {
  MakeDevice(0, 0);
  Load();
  ASSERT_EQ(api.open(0), 0u);
  // start puts the ID into SCR's low byte, single_start puts it into the high byte (5 gives
  // 0x0500), and stop clears SCR; the ID of the stop cases is not passed.
  const struct {
    int which, line, id;
    uint16_t scr;
  } cases[] = {
      {0, 0, 63, 63}, {0, 1, 5, 5}, {1, 1, 5, 0x0500}, {1, 0, 63, 0x3F00}, {2, 1, 0, 0}, {2, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const uint32_t r = c.which == 0   ? api.start(0, c.line, c.id)
                       : c.which == 1 ? api.single_start(0, c.line, c.id)
                                      : api.stop(0, c.line);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(Dev(0).PeekWord(c.line * kLine1 + 704), c.scr) << c.which << " " << c.line;
  }
}

TEST_F(BoardLibTest, ResetFillsWords1To703OfItsWindowOnly) {
  auto& dev = MakeDevice(0, 0);
  for (uint32_t w = 0; w < wire::kLinkWords; ++w) dev.PokeWord(w, 0x5555);
  Load();
  ASSERT_EQ(api.open(0), 0u);
  // Open writes both BCRs from the configuration, so their values are read after open instead of
  // being predicted.
  const uint16_t bcr0 = dev.PeekWord(711), bcr1 = dev.PeekWord(kLine1 + 711);
  EXPECT_EQ(api.reset(0, 1, 0xFFFF), 0u);
  for (uint32_t w = 0; w < wire::kLinkWords; ++w) {
    uint16_t want = 0x5555;
    if (w >= kLine1 + 1 && w <= kLine1 + 703) want = 0xFFFF;
    if (w == 707 || w == 708 || w == kLine1 + 707 || w == kLine1 + 708) want = 0;  // INT0R/INT1R at open
    if (w == 711) want = bcr0;
    if (w == kLine1 + 711) want = bcr1;
    ASSERT_EQ(dev.PeekWord(w), want) << "word " << w;
  }
  // The fill is one positioned write: byte offset 2 * (2048 + 1) = 4098 and 703 words = 1406
  // bytes; word 0 and the register block from 704 lie outside it.
  EXPECT_EQ(dev.Header().lastWriteOffset, 2 * (kLine1 + 1));
  EXPECT_EQ(dev.Header().lastWriteBytes, 2 * 703);
}

TEST_F(BoardLibTest, InpAndOutAddressAreaPlusId) {
  auto& dev = MakeDevice(0, 0);
  dev.PokeWord(191, 0xBEEF);
  Load();
  ASSERT_EQ(api.open(0), 0u);
  uint16_t v = 0;
  // inp reads word area + ID of the line's window: 128 + 63 = 191.
  EXPECT_EQ(api.inp(0, 0, 128, 63, &v), 0u);
  EXPECT_EQ(v, 0xBEEF);
  const uint64_t reads = dev.ReadCount();
  v = 7;
  // An ID above 63 is refused with 3 before the driver is asked, so v keeps 7 and the read count
  // stays.
  EXPECT_EQ(api.inp(0, 0, 128, 64, &v), 3u);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(dev.ReadCount(), reads);
  EXPECT_EQ(api.out(0, 1, 64, 5, 0x1234), 0u);
  EXPECT_EQ(dev.PeekWord(kLine1 + 69), 0x1234);
  // An area reaching outside the board: the driver refuses, the call reports it (12).
  v = 9;
  EXPECT_EQ(api.inp(0, 1, 0x7FFFFFFF, 63, &v), 12u);
  EXPECT_EQ(v, 9);
  // The area is not range-checked: the byte offset 2 * (0x7FFFFFFF + 63 + 2048) reaches the driver
  // without 32-bit wraparound.
  EXPECT_EQ(dev.Header().lastReadOffset, 2 * (int64_t{0x7FFFFFFF} + 63 + kLine1));
  EXPECT_EQ(api.out(0, 0, -200, 0, 0xAAAA), 12u);
  // Area -200 with ID 0 becomes byte offset -400, passed to the driver as a negative number.
  EXPECT_EQ(dev.Header().lastWriteOffset, -400);
}

TEST_F(BoardLibTest, CheckCommOnPlainMemoryAndOnAStuckWord) {
  auto& dev = MakeDevice(0, 0);
  dev.PokeWord(128, 0x00F0);
  dev.PokeWord(kLine1 + 128, 0x1234);
  ASSERT_TRUE(dev.AddStuckWord(kLine1 + 128));
  Load();
  ASSERT_EQ(api.open(0), 0u);
  EXPECT_EQ(api.check_comm(0, 0), 11u);
  EXPECT_EQ(dev.PeekWord(128), 0xFF0F);
  EXPECT_EQ(api.check_comm(0, 1), 0u);
  EXPECT_EQ(dev.PeekWord(kLine1 + 128), 0x1234);
}

TEST_F(BoardLibTest, ProbeFollowsTheSwitchNotTheDeviceNumber) {
  // Device file 0 is made to show switch 1 and device file 1 switch 0; each board opens the device
  // whose switch shows its number, so board 0 reads 0xD1 from device 1.
  MakeDevice(0, 1);
  MakeDevice(1, 0);
  Dev(0).PokeWord(5, 0xD0);
  Dev(1).PokeWord(5, 0xD1);
  Load();
  ASSERT_EQ(api.open(0), 0u);
  ASSERT_EQ(api.open(1), 0u);
  uint16_t v = 0;
  EXPECT_EQ(api.inp(0, 0, 0, 5, &v), 0u);
  EXPECT_EQ(v, 0xD1);
  EXPECT_EQ(api.inp(1, 0, 0, 5, &v), 0u);
  EXPECT_EQ(v, 0xD0);
  uint16_t sw = 9;
  EXPECT_EQ(api.GetSw(0, &sw), 0u);
  // GetSw of board 0 gives the switch it was found by, 0, not its device number 1.
  EXPECT_EQ(sw, 0);
  EXPECT_EQ(api.open(2), 4u);  // no device shows switch 2
}

TEST_F(BoardLibTest, ProbeStopsAtTheFirstMissingDevice) {
  MakeDevice(1, 0);
  Load();
  // Only device 1 exists; the probe stops at the missing device 0, so no board opens and board 0
  // stays shut (2 from inp).
  EXPECT_EQ(api.open(0), 4u);
  EXPECT_EQ(api.open(1), 4u);
  uint16_t v;
  EXPECT_EQ(api.inp(0, 0, 0, 0, &v), 2u);
}

struct ConfigCase {
  const char* name;
  const char* ini;
  uint16_t bcr0, bcr1, control;
};
class OpenConfigTest : public BoardLibTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(OpenConfigTest, BcrAndDuplexOutputsAtOpen) {
  const ConfigCase& c = GetParam();
  auto& dev = MakeDevice(0, 0);
  dev.PokeGnc(0x54, 0x0900 | 0xC0 | 0x24);  // switch 0, unrelated high bits, both duplex bits on
  dev.PokeWord(707, 0x55);
  dev.PokeWord(kLine1 + 708, 0x55);
  if (*c.ini) testutil::WriteFile(Work("VX20Mst.ini"), c.ini);
  Load();
  ASSERT_EQ(api.open(0), 0u);
  EXPECT_EQ(dev.PeekWord(711), c.bcr0);
  EXPECT_EQ(dev.PeekWord(kLine1 + 711), c.bcr1);
  EXPECT_EQ(dev.PeekGnc(0x54), c.control);
  EXPECT_EQ(dev.PeekWord(707), 0);
  EXPECT_EQ(dev.PeekWord(kLine1 + 708), 0);
}

// Baudrate 3 gives speed code 1 and 12 gives 3; a missing or unexpected value (7) gives code 2, as
// 6 does. FullHalf adds 0x10 and LongFrame 0x100 per unit; "[board_0]" shows that the section name
// matches in any case, and [BOARD_1] is not read for board 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenConfigTest,
    ::testing::Values(
        ConfigCase{"noIniFile", "", 0x0012, 0x0012, 0x09F6},
        ConfigCase{"otherSectionOnly", "[BOARD_1]\r\nFullHalf_0=0\r\n", 0x0012, 0x0012, 0x09F6},
        ConfigCase{"halfDuplexAndSpeeds",
                   "[board_0]\r\nFullHalf_0=0\r\nBaudrate_0=3\r\nFullHalf_1=1\r\nBaudrate_1=12\r\nLongFrame_1=1\r\n",
                   0x0001, 0x0113, 0x09F2},
        ConfigCase{"unexpectedSpeed", "[BOARD_0]\r\nBaudrate_0=7\r\nFullHalf_1=0\r\n", 0x0012, 0x0002, 0x09D6}),
    [](const auto& info) { return std::string(info.param.name); });

// BCR = LongFrame × 256 + FullHalf × 16 + speed code, computed in 16 bits: a LongFrame outside
// 0..255 gives its low 8 bits, and no value overflows on the way (from the INI at open and
// through VX_configAll alike).
struct BcrCase {
  int32_t longFrame;
  int32_t fullHalf;
  uint16_t bcr;  // with Baudrate 6 (speed code 2)
};

TEST_F(BoardLibTest, BcrTakesTheLowBitsOfAnyLongFrame) {
  // Worked case INT32_MAX, INT32_MAX: 0x7FFFFFFF * 256 keeps 0xFF00 and 0x7FFFFFFF * 16 keeps
  // 0xFFF0 in 16 bits, and 0xFF00 + 0xFFF0 + 2 = 0x1FEF2 leaves 0xFEF2.
  const BcrCase cases[] = {
      {0, 1, 0x0012},
      {1, 1, 0x0112},
      {7, 1, 0x0712},
      {8, 1, 0x0812},
      {255, 0, 0xFF02},
      {256, 1, 0x0012},
      {-1, 1, 0xFF12},
      {INT32_MIN, 1, 0x0012},
      {INT32_MAX, 1, 0xFF12},
      {INT32_MIN, 0, 0x0002},
      {0, INT32_MAX, 0xFFF2},
      {0, INT32_MIN, 0x0002},
      {INT32_MIN, INT32_MIN, 0x0002},
      {INT32_MAX, INT32_MAX, 0xFEF2},
  };
  auto& dev = MakeDevice(0, 0);
  for (const auto& c : cases) {
    testutil::WriteFile(Work("VX20Mst.ini"), "[BOARD_0]\r\nLongFrame_0=" + std::to_string(c.longFrame) +
                                                 "\r\nFullHalf_0=" + std::to_string(c.fullHalf) + "\r\n");
    Load();
    ASSERT_EQ(api.open(0), 0u);
    EXPECT_EQ(dev.PeekWord(711), c.bcr) << "INI: LongFrame " << c.longFrame << ", FullHalf " << c.fullHalf;
    EXPECT_EQ(api.configAll(0, 1, c.fullHalf, 6, c.longFrame), 0u);
    EXPECT_EQ(dev.PeekWord(kLine1 + 711), c.bcr)
        << "configAll: LongFrame " << c.longFrame << ", FullHalf " << c.fullHalf;
    EXPECT_EQ(api.close(0), 0u);
    Unload();
  }
}

TEST_F(BoardLibTest, RegisterAccessAndFailedRequests) {
  auto& dev = MakeDevice(0, 0);
  dev.PokeWord(kLine1 + 704, 0x0A0B);
  dev.PokeWord(712, 0x4241);
  dev.PokeWord(713, 0x4443);
  dev.PokeWord(714, 0x4645);
  Load();
  uint16_t v = 0x7777;
  // Before open, GetSw reports 2 and leaves v alone.
  EXPECT_EQ(api.GetSw(0, &v), 2u);
  EXPECT_EQ(v, 0x7777);
  ASSERT_EQ(api.open(0), 0u);
  EXPECT_EQ(api.GetSCR(0, 1, &v), 0u);
  EXPECT_EQ(v, 0x0A0B);
  EXPECT_EQ(dev.Header().lastReadOffset, 5504);
  uint16_t cord[3] = {};
  // GetCORD reads three words from 712, so cord[2] is word 714.
  EXPECT_EQ(api.GetCORD(0, 0, cord), 0u);
  EXPECT_EQ(cord[2], 0x4645);
  const uint16_t control = dev.PeekGnc(0x54);
  EXPECT_EQ(api.SetBCR(0, 0, 0x0113), 0u);
  EXPECT_EQ(dev.PeekWord(711), 0x0113);
  EXPECT_EQ(dev.PeekGnc(0x54), control);
  EXPECT_EQ(api.configAll(0, 1, 1, 12, 1), 0u);
  EXPECT_EQ(dev.PeekWord(kLine1 + 711), 0x0113);
  EXPECT_TRUE(dev.PeekGnc(0x54) & 0x20);
  uint16_t data = 0xCAFE;
  EXPECT_EQ(api.SetCFR(0, &data, 0x10, 2), 0u);
  EXPECT_EQ(dev.PeekCfr(0x10), 0xCAFE);
  data = 0;
  EXPECT_EQ(api.GetGNC(0, &data, 0x54, 2), 0u);
  EXPECT_EQ(data, dev.PeekGnc(0x54));
  EXPECT_EQ(api.GetCFR(5, &data, 0, 2), 3u);
  // 4095 + 2 bytes runs past the 4096-byte CFR space.
  EXPECT_EQ(api.GetCFR(0, &data, 4095, 2), 12u);  // outside the space: the driver refuses
  EXPECT_EQ(api.GetCFR(0, &data, 0, -2), 12u);
  dev.SetFailRead(true);
  v = 0x1111;
  EXPECT_EQ(api.GetSCR(0, 0, &v), 12u);
  EXPECT_EQ(v, 0x1111);
  dev.SetFailWrite(true);
  EXPECT_EQ(api.SetSCR(0, 0, 5), 12u);
  dev.SetFailControl(wire::kFailAllControl);
  EXPECT_EQ(api.GetGNC(0, &data, 0x54, 2), 12u);
  v = 3;
  // With every control request failing, GetSw still answers 0 with switch 0, and reset_hardware
  // reports success although the device counted no reset.
  EXPECT_EQ(api.GetSw(0, &v), 0u);
  EXPECT_EQ(v, 0);
  unsigned char info[40];
  EXPECT_EQ(api.boardinfo(0, info), 0u);  // a failed board-info request is not reported
  EXPECT_EQ(api.reset_hardware(0), 0u);
  EXPECT_EQ(dev.ResetCount(), 0u);
}

TEST_F(BoardLibTest, BoardInfoAndHardwareReset) {
  auto& dev = MakeDevice(0, 0);
  for (int i = 0; i < 40; ++i) dev.InfoRecord()[i] = static_cast<unsigned char>(0xA0 + i);
  Load();
  ASSERT_EQ(api.open(0), 0u);
  unsigned char info[48];
  std::memset(info, 0, sizeof info);
  EXPECT_EQ(api.boardinfo(0, info), 0u);
  // The 40-byte record is copied whole, and byte 40 of the caller's buffer stays untouched.
  EXPECT_EQ(0, std::memcmp(info, dev.InfoRecord(), 40));
  EXPECT_EQ(info[40], 0);
  EXPECT_EQ(api.reset_hardware(0), 0u);
  EXPECT_EQ(dev.ResetCount(), 1u);
  uint16_t status = 0xFFFF;
  EXPECT_EQ(api.check_stat(0, 1, &status), 0u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(api.clear_stat(0, 1), 0u);
}

// Offsets and counts are passed to the driver as given; what lies outside the board is refused
// there (12), and nothing outside link memory is ever written.
TEST_F(BoardLibTest, ReadAndWritePastTheWindowOrDevice) {
  auto& dev = MakeDevice(0, 0);
  Load();
  ASSERT_EQ(api.open(0), 0u);
  std::vector<uint16_t> buf(4096, 0x4242);
  const struct {
    const char* name;
    int line, offset, count;
    bool moved;
  } cases[] = {
      {"intoNextWindow", 0, 2040, 16, true},     {"lastWordsOfDevice", 1, 6140, 4, true},
      {"pastDevice", 1, 6140, 5, false},         {"negativeOffset", 0, -1, 2, false},
      {"negativeCount", 0, 10, -1, false},       {"hugeOffset", 1, 0x7FFFFFFF, 1, false},
      {"hugeCount", 0, 0, 0x7FFFFFFF, false},    {"zeroCount", 0, 10, 0, true},
      {"minimumOffset", 0, INT32_MIN, 4, false},
  };
  const std::string before =
      testutil::ReadFile(m_runtime + "/dev/VX20Drv0").substr(wire::kLinkOffset + wire::kLinkBytes);
  for (const auto& c : cases) {
    const uint64_t writes = dev.WriteCount();
    const uint32_t result = c.moved ? 0u : 12u;
    EXPECT_EQ(api.write(0, c.line, c.offset, c.count, buf.data()), result) << c.name;
    // Every write reaches the device, even one with a negative or huge count; the header records
    // offset and length as requested, in bytes: 2 * (offset + 2048 * line).
    EXPECT_EQ(dev.WriteCount(), writes + 1) << c.name;
    EXPECT_EQ(dev.Header().lastWriteOffset, 2 * (int64_t{c.offset} + 2048 * c.line)) << c.name;
    EXPECT_EQ(dev.Header().lastWriteBytes, 2 * int64_t{c.count}) << c.name;
    std::vector<uint16_t> in(4096, 0x1111);
    EXPECT_EQ(api.read(0, c.line, c.offset, c.count, in.data()), result) << c.name;
    // The buffer holds 0x1111 until a read moves data, so its first word tells whether the read
    // moved anything; a zero count moves nothing yet succeeds.
    const bool moved = c.count > 0 && in[0] == 0x4242;
    EXPECT_EQ(moved, c.moved && c.count > 0) << c.name;
    if (!c.moved) {
      EXPECT_EQ(in[0], 0x1111) << c.name;
    }
  }
  const std::string after =
      testutil::ReadFile(m_runtime + "/dev/VX20Drv0").substr(wire::kLinkOffset + wire::kLinkBytes);
  EXPECT_EQ(before, after);
}

TEST_F(BoardLibTest, NullPointersGiveThreeAndWriteNothing) {
  auto& dev = MakeDevice(0, 0);
  Load();
  ASSERT_EQ(api.open(0), 0u);
  const uint64_t reads = dev.ReadCount(), writes = dev.WriteCount(), controls = dev.ControlCount();
  EXPECT_EQ(api.inp(0, 0, 0, 0, nullptr), 3u);
  EXPECT_EQ(api.read(0, 0, 0, 4, nullptr), 3u);
  EXPECT_EQ(api.write(0, 0, 0, 4, nullptr), 3u);
  EXPECT_EQ(api.check_stat(0, 0, nullptr), 3u);
  EXPECT_EQ(api.boardinfo(0, nullptr), 3u);
  EXPECT_EQ(api.GetSw(0, nullptr), 3u);
  EXPECT_EQ(api.GetCFR(0, nullptr, 0, 2), 3u);
  EXPECT_EQ(api.SetGNC(0, nullptr, 0, 2), 3u);
  EXPECT_EQ(api.GetSCR(0, 0, nullptr), 3u);
  EXPECT_EQ(api.GetCORD(0, 1, nullptr), 3u);
  EXPECT_EQ(api.inp(1, 0, 0, 0, nullptr), 3u);  // before the open check
  // The name calls return nothing to check; with null they must not crash and must send no
  // request.
  api.boardname(nullptr);
  api.dllname(nullptr);
  api.version(nullptr);
  EXPECT_EQ(dev.ReadCount(), reads);
  EXPECT_EQ(dev.WriteCount(), writes);
  EXPECT_EQ(dev.ControlCount(), controls);
}

// Strips each log line's 18-character time stamp and its trailing CR; getline has already removed
// the LF.
std::vector<std::string> Messages(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_GE(line.size(), 19u);
    EXPECT_EQ(line.back(), '\r');
    out.push_back(line.substr(18, line.size() - 19));  // after "MM/DD/YY HH:MM:SS ", before CR
  }
  return out;
}

TEST_F(BoardLibTest, LogLinesOfRepresentativeCalls) {
  MakeDevice(0, 0).PokeWord(130, 0x2A);
  EnableLog();
  Load();
  // Board 4 is out of range: 3, logged with its number.
  EXPECT_EQ(api.open(4), 3u);
  EXPECT_EQ(api.open(0), 0u);
  uint16_t v;
  EXPECT_EQ(api.inp(0, 0, 128, 2, &v), 0u);
  EXPECT_EQ(api.inp(0, 0, 128, 64, &v), 3u);
  EXPECT_EQ(api.inp(0, 0, -64, 1, &v), 12u);  // before the window: the driver refuses
  EXPECT_EQ(api.start(0, 2, 5), 3u);
  EXPECT_EQ(api.single_start(0, 2, 5), 3u);
  EXPECT_EQ(api.reset(0, 1, 7), 0u);
  EXPECT_EQ(api.GetSCR(0, 1, &v), 0u);
  EXPECT_EQ(api.GetCFR(5, &v, 0, 2), 3u);
  EXPECT_EQ(api.check_stat(0, 0, &v), 0u);
  EXPECT_EQ(api.close(0), 0u);
  Unload();
  const std::vector<std::string> got = Messages(LogText());
  // Refused calls mostly log with '@@', GetCFR's refusal with '**' and NG; pData shows v in hex,
  // which the refused inp calls leave at 0x2A from the first read.
  const std::vector<std::string> want = {
      "**   ------------------- VX20Mst.dll Service Start -------------------",
      "**   VX20Mst(4) VX_open",
      "@@   VX20Mst(4) VX_open NG: Ret(3h)",
      "**   VX20Mst(0) VX_open",
      "##    20VexaBrd0 open: OK: <Device=\\\\.\\VX20Drv0, Handle=",
      "##    VX20Mst(0) VX_open: OK",
      "**   VX20Mst(0) VX_inp: Line(0)-Area(128)-Id(2)-pData(2ah): OK",
      "@@   VX20Mst(0) VX_inp: Line(0)-Area(128)-Id(64)-pData(2ah): NG: Ret(3h)",
      "@@   VX20Mst(0) VX_inp: Line(0)-Area(-64)-Id(1)-pData(2ah): NG: Ret(ch)",
      "@@   VX20Mst(0) VX_start: Line(2): NG: Ret(3h)",
      "@@   VX20Mst(0) VX_start_one: Line(2): NG: Ret(3h)",
      "**   VX20Mst(0) VX_reset: Line(1) Data(7): OK",
      "**   VX20Mst(0) VX_GetSCR: Line(1) GetSCR(0h): Ret(0h): OK",
      "**   VX20Mst(5) VX_GetCFR: GetCFR(0h): Ret(3h): NG",
      "**   VX20Mst(0) VX_check_stat -> Old Function: Line(0)-Stat(0h): Ret(0h)",
      "**   VX20Mst(0) VX_close",
      "##    20VexaBrd0 close: OK: <Device=\\\\.\\VX20Drv0, Handle=",
      "##    VX20Mst(0) VX_close: OK",
      "**   ------------------- VX20Mst.dll Service Stop -------------------",
  };
  ASSERT_EQ(got.size(), want.size()) << LogText();
  for (size_t i = 0; i < want.size(); ++i) {
    // A wanted line ending in '=' stops before the handle, which differs on each run, so only its
    // prefix must match.
    if (want[i].back() == '=')
      EXPECT_EQ(got[i].rfind(want[i], 0), 0u) << got[i];
    else
      EXPECT_EQ(got[i], want[i]);
  }
  // The handle field of the open line closes with '>', and the close line carries a CE= field.
  EXPECT_NE(got[4].find(">"), std::string::npos);
  EXPECT_NE(got[16].find(", CE="), std::string::npos);
}

TEST_F(BoardLibTest, LogOfAFailedOpenCarriesTheErrorCode) {
  EnableLog();
  Load();
  EXPECT_EQ(api.open(1), 4u);
  Unload();
  const std::vector<std::string> got = Messages(LogText());
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[2], "##    20VexaBrd1 open: NG: <CE=2>");  // no such file
  EXPECT_EQ(got[3], "@@   VX20Mst(1) VX_open NG: Ret(4h)");
}

TEST_F(BoardLibTest, WithoutLogTheLibraryStaysInert) {
  MakeDevice(0, 0);
  // A folder where the log file belongs: the log cannot be opened.
  std::error_code ec;
  ASSERT_TRUE(std::filesystem::create_directory(Work("VX20MstLog_0000.log"), ec)) << ec.message();
  Load();
  // With no log file, open reports 4 although device 0 exists, and no read or control request
  // reaches the device.
  EXPECT_EQ(api.open(0), 4u);
  uint16_t v = 5;
  EXPECT_EQ(api.inp(0, 0, 0, 0, &v), 2u);
  EXPECT_EQ(api.open(9), 3u);
  EXPECT_EQ(api.maxline(), 2);
  EXPECT_EQ(Dev(0).ReadCount() + Dev(0).ControlCount(), 0u);
}

// Each register export by its exported name: the word of line 1 it reads or writes and the name
// in its log line. Also the log lines of the range transfers, which share one body.
TEST_F(BoardLibTest, EveryRegisterExportReachesItsWordAndNamesItselfInTheLog) {
  struct RegisterCase {
    const char* name;  // register name as in the export and the log line
    int word;
    bool settable;
  };
  // SSR and BAWR have getters only, so their setters must be absent from the exports.
  const RegisterCase cases[] = {
      {"SCR", 704, true},   {"SSR", 705, false}, {"BAWR", 706, false}, {"INT0R", 707, true},
      {"INT1R", 708, true}, {"C1CR", 709, true}, {"C2CR", 710, true},  {"BCR", 711, true},
  };
  auto& dev = MakeDevice(0, 0);
  EnableLog();
  Load();
  ASSERT_EQ(api.open(0), 0u);
  std::vector<std::string> want;
  for (const RegisterCase& c : cases) {
    using GetFn = uint32_t (*)(int, int, uint16_t*);
    using SetFn = uint32_t (*)(int, int, uint16_t);
    const std::string get = std::string("VX_Get") + c.name;
    const auto getFn = reinterpret_cast<GetFn>(platform::GetProcAddress(m_lib, get.c_str()));
    ASSERT_NE(getFn, nullptr) << get;
    // 0x1200 + word gives each register a distinct value, logged in lowercase hex without prefix:
    // SCR's 0x1200 + 704 = 0x14c0 shows as 14c0h.
    const uint16_t stored = static_cast<uint16_t>(0x1200 + c.word);
    dev.PokeWord(kLine1 + c.word, stored);
    uint16_t v = 0;
    EXPECT_EQ(getFn(0, 1, &v), 0u) << get;
    EXPECT_EQ(v, stored) << get;
    std::ostringstream line;
    line << "**   VX20Mst(0) " << get << ": Line(1) Get" << c.name << "(" << std::hex << stored << "h): Ret(0h): OK";
    want.push_back(line.str());
    const std::string set = std::string("VX_Set") + c.name;
    const auto setFn = reinterpret_cast<SetFn>(platform::GetProcAddress(m_lib, set.c_str()));
    if (!c.settable) {
      EXPECT_EQ(setFn, nullptr) << set;
      continue;
    }
    ASSERT_NE(setFn, nullptr) << set;
    const uint16_t written = static_cast<uint16_t>(0x3400 + c.word);
    const uint16_t line0 = dev.PeekWord(c.word);
    EXPECT_EQ(setFn(0, 1, written), 0u) << set;
    EXPECT_EQ(dev.PeekWord(kLine1 + c.word), written) << set;
    EXPECT_EQ(dev.PeekWord(c.word), line0) << set << " reached line 0";
    std::ostringstream setLine;
    setLine << "**   VX20Mst(0) " << set << ": Line(1) Set" << c.name << "(" << std::hex << written
            << "h): Ret(0h): OK";
    want.push_back(setLine.str());
  }
  // Range reads and writes log their line, offset and count; a bad line and a null buffer both
  // give 3.
  uint16_t words[2] = {};
  EXPECT_EQ(api.read(0, 1, 10, 2, words), 0u);
  EXPECT_EQ(api.write(0, 1, 10, 2, words), 0u);
  EXPECT_EQ(api.read(0, 2, 10, 2, words), 3u);
  EXPECT_EQ(api.write(0, 1, 10, 2, nullptr), 3u);
  want.push_back("**   VX20Mst(0) VX_read: Line(1)-Offset(10)-Count(2): OK");
  want.push_back("**   VX20Mst(0) VX_write: Line(1)-Offset(10)-Count(2): OK");
  want.push_back("@@   VX20Mst(0) VX_read: Line(2)-Offset(10)-Count(2): NG: Ret(3h)");
  want.push_back("@@   VX20Mst(0) VX_write: Line(1)-Offset(10)-Count(2): NG: Ret(3h)");
  Unload();
  const std::vector<std::string> got = Messages(LogText());
  // Lines are looked for anywhere in the log, so their order is not checked.
  for (const std::string& line : want)
    EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << "missing: " << line << "\n" << LogText();
}

}  // namespace
