// First-generation board libraries: start and stop through the line control and status words,
// the PC Card's configuration word step by step, the real status word, the probe by switch
// word with boards that have no switch.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/boards/family_fixture.h"

namespace {

using namespace familytest;

const Row& RowOf(wire::BoardType type) {
  for (const Row& r : kRows)
    if (r.type == type) return r;
  return kRows[0];
}

// The positioned writes since journal position `since`, as "word:value" (word of the device).
std::string WritesSince(const wire::DeviceImage& dev, uint64_t since) {
  wire::JournalEntry e[wire::kJournalEntries];
  const uint32_t n = dev.JournalSince(since, e, wire::kJournalEntries);
  std::ostringstream out;
  for (uint32_t i = 0; i < n; ++i) out << (i ? " " : "") << e[i].byteOffset / 2 << ":" << e[i].firstWord;
  return out.str();
}

class FirstGenerationTest : public FamilyTest {};

// Start writes the maximum ID to word 0 and then clears the status word; stop writes 0 and
// clears it; an ID above 63 is refused before anything is written.
TEST_P(FirstGenerationTest, StartAndStopWriteControlThenStatus) {
  auto& dev = OpenBoard0();
  const int line = R().lines - 1;
  const uint32_t base = LineWord(line, 0);
  const auto start = Fn<LineIdFn>("VX_start");
  uint64_t since = dev.JournalCount();
  EXPECT_EQ(start(0, line, 70), 3u);
  EXPECT_EQ(WritesSince(dev, since), "");
  since = dev.JournalCount();
  EXPECT_EQ(start(0, line, 63), 0u);
  const std::string config = R().type == wire::BoardType::VXPcc ? "1025:0 1025:3 1025:11 " : "";
  EXPECT_EQ(WritesSince(dev, since), config + std::to_string(base) + ":63 " + std::to_string(base + 1024) + ":0");
  since = dev.JournalCount();
  EXPECT_EQ(Fn<LineFn>("VX_stop")(0, line), 0u);
  EXPECT_EQ(WritesSince(dev, since), std::to_string(base) + ":0 " + std::to_string(base + 1024) + ":0");
}

TEST_P(FirstGenerationTest, ResetFillsWords1To640) {
  auto& dev = OpenBoard0();
  const int line = R().lines - 1;
  for (uint32_t w = 0; w < wire::kLinkWords; ++w) dev.PokeWord(w, 0x5555);
  EXPECT_EQ(Fn<ResetFn>("VX_reset")(0, line, 7), 0u);
  EXPECT_EQ(dev.PeekWord(LineWord(line, 0)), 0x5555);
  EXPECT_EQ(dev.PeekWord(LineWord(line, 1)), 7);
  EXPECT_EQ(dev.PeekWord(LineWord(line, 640)), 7);
  EXPECT_EQ(dev.PeekWord(LineWord(line, 641)), 0x5555);
  EXPECT_EQ(dev.PeekWord(LineWord(line, 1024)), 0x5555);
}

// The status word: VXMst02 and BxVMst give it as it is; VXPcc maps bit 0 or 2 to bit 0 and
// bit 0 to bit 2. Clearing writes 0. A failed read still gives 0.
TEST_P(FirstGenerationTest, StatusWord) {
  auto& dev = OpenBoard0();
  const bool mapped = R().type == wire::BoardType::VXPcc;
  const struct {
    uint16_t word, raw, mappedStatus;
  } cases[] = {{0x0004, 0x0004, 0x0001},
               {0x0001, 0x0001, 0x0005},
               {0x0005, 0x0005, 0x0005},
               {0x00F2, 0x00F2, 0x0000},
               {0x8000, 0x8000, 0x0000}};
  const auto checkStat = Fn<StatFn>("VX_check_stat");
  for (const auto& c : cases) {
    dev.PokeWord(1024, c.word);
    uint16_t status = 0xEEEE;
    EXPECT_EQ(checkStat(0, 0, &status), 0u);
    EXPECT_EQ(status, mapped ? c.mappedStatus : c.raw) << std::hex << c.word;
  }
  EXPECT_EQ(Fn<LineFn>("VX_clear_stat")(0, 0), 0u);
  EXPECT_EQ(dev.PeekWord(1024), 0);
  dev.SetFailRead(true);
  uint16_t status = 0;
  EXPECT_EQ(checkStat(0, 0, &status), 0u);
  EXPECT_EQ(checkStat(0, R().lines, &status), 3u);
  EXPECT_EQ(checkStat(1, 0, &status), 2u);
}

INSTANTIATE_TEST_SUITE_P(Boards, FirstGenerationTest, ::testing::ValuesIn(RowsOfGeneration(1)), RowName);

// The PC Card's configuration word, applied at every start: 0, then duplex and speed, then
// 10 ms later the same with bit 3, all before the control word. VX_config replaces the INI's
// values for the next start.
class PcCardTest : public FamilyTest {};

TEST_P(PcCardTest, ConfigurationWordStepByStep) {
  const struct {
    const char* ini;                     // FullHalf_0 and Baudrate_0
    int configFullHalf, configBaudrate;  // then VX_config with these (-1: not called)
    const char* writes;                  // to word 1025 at VX_start, in order
  } cases[] = {
      {"", -1, -1, "1025:0 1025:3 1025:11"},  // defaults FullHalf 1, Baudrate 6
      {"FullHalf_0=1\r\nBaudrate_0=12\r\n", -1, -1, "1025:0 1025:5 1025:13"},
      {"FullHalf_0=0\r\nBaudrate_0=3\r\n", -1, -1, "1025:0 1025:0 1025:8"},
      {"FullHalf_0=7\r\nBaudrate_0=9\r\n", -1, -1, "1025:0 1025:3 1025:11"},  // any other speed adds 2
      {"FullHalf_0=1\r\nBaudrate_0=12\r\n", 0, 3, "1025:0 1025:0 1025:8"},
  };
  auto& dev = MakeDevice(0, 0);
  for (const auto& c : cases) {
    testutil::WriteFile(Work("VXPcc.ini"), std::string("[BOARD_0]\r\n") + c.ini);
    Load();
    ASSERT_EQ(Fn<BoardFn>("VX_open")(0), 0u);
    if (c.configFullHalf >= 0) {
      const auto config = Fn<uint32_t (*)(int, int, int, int)>("VX_config");
      EXPECT_EQ(config(0, 0, c.configFullHalf, c.configBaudrate), 0u);
      EXPECT_EQ(config(0, 1, 1, 12), 3u);
      EXPECT_EQ(config(2, 0, 1, 12), 3u);
      EXPECT_EQ(config(1, 0, 1, 12), 2u);
    }
    const uint64_t since = dev.JournalCount();
    EXPECT_EQ(Fn<LineIdFn>("VX_start")(0, 0, 5), 0u);
    EXPECT_EQ(WritesSince(dev, since), std::string(c.writes) + " 0:5 1024:0") << c.ini;
    EXPECT_EQ(Fn<BoardFn>("VX_close")(0), 0u);
    Unload();
  }
}

TEST_P(PcCardTest, LogLinesOfTheStatusAndConfigurationCalls) {
  testutil::WriteFile(Work("VXPccLog.ini"), "[LOG]\r\nLOGLEVEL=10007H\r\n");
  MakeDevice(0, 0).PokeWord(1024, 0x0004);
  Load();
  ASSERT_EQ(Fn<BoardFn>("VX_open")(0), 0u);
  uint16_t status = 0;
  EXPECT_EQ(Fn<StatFn>("VX_check_stat")(0, 0, &status), 0u);
  EXPECT_EQ(Fn<LineFn>("VX_clear_stat")(0, 1), 3u);
  EXPECT_EQ(Fn<uint32_t (*)(int, int, int, int)>("VX_config")(0, 0, 0, 12), 0u);
  Unload();
  const std::string log = testutil::ReadFile(Work("VXPccLog_0000.log"));
  for (const char* line :
       {"------------------- VXPcc.dll Service Start -------------------",
        "VXPcc(0) VX_check_stat: Line(0)-Stat(1h): Ret(0h)", "VXPcc(0) VX_clear_stat: Line(1): Ret(3h)",
        "VXPcc(0) VX_config: Line(0)-FullHalf(0)-Baudrate(12):Ret(0h)",
        "VXPccBrd0 open: OK: <Device=\\\\.\\VXPcc0, Handle="})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Boards, PcCardTest, ::testing::Values(RowOf(wire::BoardType::VXPcc)), RowName);

// The probe by switch word 1026: boards with a switch get their number from it; boards without
// one (any of bits 2..7 set, or a word that cannot be read) fill the other numbers in the order
// of their device numbers.
class SwitchWordProbeTest : public FamilyTest {};

TEST_P(SwitchWordProbeTest, BoardsWithAndWithoutASwitch) {
  const struct {
    const char* name;
    std::vector<uint16_t> switchWords;  // of devices 0, 1, ...
    std::vector<int> deviceOfBoard;     // boards 0..3: device number, -1 none (result 4)
  } cases[] = {
      {"fallbackAroundASwitch", {0x00FF, 0x0001, 0x00FF}, {0, 1, 2, -1}},
      {"switchFirst", {0x0000, 0x00FF, 0x00FF}, {0, 1, 2, -1}},
      {"crossedSwitches", {0x0001, 0x0000}, {1, 0, -1, -1}},
      {"switchBehindAFallback", {0x00FF, 0x0000}, {1, 0, -1, -1}},
      {"highBitsIgnored", {0xFF02, 0x0004}, {1, -1, 0, -1}},
  };
  for (const auto& c : cases) {
    for (size_t d = 0; d < c.switchWords.size(); ++d) {
      auto& dev = MakeDevice(static_cast<int>(d), 0);
      dev.PokeWord(wire::kSwitchWord, c.switchWords[d]);
      dev.PokeWord(5, static_cast<uint16_t>(0xD0 + d));
    }
    Load();
    for (int b = 0; b < R().boards; ++b) {
      const int want = c.deviceOfBoard[static_cast<size_t>(b)];
      ASSERT_EQ(Fn<BoardFn>("VX_open")(b), want < 0 ? 4u : 0u) << c.name << " board " << b;
      if (want < 0) continue;
      uint16_t v = 0;
      EXPECT_EQ(Fn<InpFn>("VX_inp")(b, 0, 0, 5, &v), 0u);
      EXPECT_EQ(v, 0xD0 + want) << c.name << " board " << b;
    }
    Unload();
    for (size_t d = 0; d < c.switchWords.size(); ++d) {
      m_devices[d].reset();
      std::string path, why;
      ASSERT_TRUE(sim::Device::PathOf(std::string(Type().deviceBase) + std::to_string(d), &path));
      ASSERT_TRUE(sim::Device::Remove(path, &why)) << why;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, SwitchWordProbeTest,
                         ::testing::Values(RowOf(wire::BoardType::VXMst02), RowOf(wire::BoardType::BxVMst)), RowName);

}  // namespace
