// The board family: every board library over virtual devices of its own type, one row per
// library. Each behaviour test runs over all rows; the expected values are the rows' columns.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/boards/family_fixture.h"

namespace {

using namespace familytest;

TEST_P(FamilyTest, IdentityAndExportSet) {
  Load();
  char text[64];
  std::memset(text, 'x', sizeof text);
  // Each returns the bytes copied, the text with its NUL.
  EXPECT_EQ(Fn<TextFn>("VX_boardname")(text), static_cast<int>(std::strlen(R().boardName) + 1));
  EXPECT_STREQ(text, R().boardName);
  EXPECT_EQ(text[std::strlen(R().boardName) + 1], 'x');
  EXPECT_EQ(Fn<TextFn>("VX_dllname")(text), static_cast<int>(std::strlen(R().dllName) + 1));
  EXPECT_STREQ(text, R().dllName);
  EXPECT_EQ(Fn<TextFn>("VX_version")(text), static_cast<int>(std::strlen(R().version) + 1));
  EXPECT_STREQ(text, R().version);
  EXPECT_EQ(Fn<int (*)()>("VX_maxline")(), R().lines);
  for (const char* name : kOnly40) EXPECT_EQ(platform::GetProcAddress(m_lib, name) != nullptr, R().exports == 40) << name;
  for (const char* name : kOnlySecond) EXPECT_EQ(platform::GetProcAddress(m_lib, name) != nullptr, R().exports >= 35) << name;
  EXPECT_EQ(platform::GetProcAddress(m_lib, "VX_config") != nullptr, R().type == wire::BoardType::VXPcc);
}

TEST_P(FamilyTest, BoardLineAndIdRanges) {
  auto& dev = OpenBoard0();
  dev.PokeWord(LineWord(R().lines - 1, ControlWord(R())), 0x1234);
  const auto open = Fn<BoardFn>("VX_open");
  const auto start = Fn<LineIdFn>("VX_start");
  uint16_t v = 7;
  EXPECT_EQ(open(0), 1u);
  EXPECT_EQ(open(R().boards), 3u);
  EXPECT_EQ(open(-1), 3u);
  EXPECT_EQ(start(0, R().lines, 5), 3u);
  EXPECT_EQ(start(0, -1, 5), 3u);
  EXPECT_EQ(start(0, R().lines - 1, 64), 3u);
  EXPECT_EQ(start(R().boards, 0, 5), 3u);
  EXPECT_EQ(Fn<InpFn>("VX_inp")(0, R().lines, 128, 1, &v), 3u);
  EXPECT_EQ(Fn<InpFn>("VX_inp")(0, 0, 128, 64, &v), 3u);
  EXPECT_EQ(v, 7);
  if (R().boards > 1) {
    EXPECT_EQ(start(1, 0, 5), 2u);  // board 1 not open
  }
  EXPECT_EQ(dev.PeekWord(LineWord(R().lines - 1, ControlWord(R()))), 0x1234);
}

// Board n finds its device: by the switch (board control word, GNC word 6, switch word 1026),
// with the switches crossed over devices 0 and 1, or by the board number.
TEST_P(FamilyTest, DeviceLookup) {
  const bool bySwitch = Type().switchRule != wire::SwitchRule::kDeviceNumber;
  const int boards = R().boards < 2 ? 1 : 2;
  for (int d = 0; d < boards; ++d) {
    MakeDevice(d, bySwitch ? (boards - 1 - d) : 0).PokeWord(5, static_cast<uint16_t>(0xD0 + d));
  }
  Load();
  for (int b = 0; b < boards; ++b) {
    ASSERT_EQ(Fn<BoardFn>("VX_open")(b), 0u) << b;
    uint16_t v = 0;
    EXPECT_EQ(Fn<InpFn>("VX_inp")(b, 0, 0, 5, &v), 0u);
    EXPECT_EQ(v, bySwitch ? 0xD0 + (boards - 1 - b) : 0xD0 + b) << "board " << b;
  }
  if (R().boards > boards) {
    EXPECT_EQ(Fn<BoardFn>("VX_open")(boards), 4u);  // no device shows it
  }
}

// VX_reset fills words 1..resetLast of the line and nothing else; where that takes in word 704,
// the line's SCR takes the data too (0 stops the line).
TEST_P(FamilyTest, ResetFillRangeAndItsEffectOnTheControlWord) {
  auto& dev = OpenBoard0();
  const int line = R().lines - 1;
  for (uint32_t w = 0; w < wire::kLinkWords; ++w) dev.PokeWord(w, 0x5555);
  const uint64_t writes = dev.WriteCount();
  EXPECT_EQ(Fn<ResetFn>("VX_reset")(0, line, 0), 0u);
  for (uint32_t w = 0; w < wire::kLinkWords; ++w) {
    const bool filled = w >= LineWord(line, 1) && w <= LineWord(line, static_cast<uint32_t>(R().resetLast));
    ASSERT_EQ(dev.PeekWord(w), filled ? 0 : 0x5555) << "word " << w;
  }
  EXPECT_EQ(dev.WriteCount() - writes, R().access == Access::kOneCall ? 1u : static_cast<uint64_t>(R().resetLast));
  EXPECT_EQ(dev.PeekWord(LineWord(line, 704)), R().resetLast >= 704 ? 0 : 0x5555);
}

// Start writes the maximum ID into the line control word and stop writes 0; the first
// generation clears the status word 1024 after each.
TEST_P(FamilyTest, StartAndStopThroughTheLineControlWord) {
  auto& dev = OpenBoard0();
  const int line = R().lines - 1;
  dev.PokeWord(LineWord(line, 1024), 0x0F0F);
  EXPECT_EQ(Fn<LineIdFn>("VX_start")(0, line, 63), 0u);
  EXPECT_EQ(dev.PeekWord(LineWord(line, ControlWord(R()))), 63);
  if (FirstGeneration(R())) {
    EXPECT_EQ(dev.PeekWord(LineWord(line, 1024)), 0);
  }
  dev.PokeWord(LineWord(line, 1024), 0x0F0F);
  EXPECT_EQ(Fn<LineFn>("VX_stop")(0, line), 0u);
  EXPECT_EQ(dev.PeekWord(LineWord(line, ControlWord(R()))), 0);
  if (FirstGeneration(R())) {
    EXPECT_EQ(dev.PeekWord(LineWord(line, 1024)), 0);
  }
}

// What open leaves on the board: INT0R/INT1R presets, the BCR and the duplex output of each line
// from the library INI, with its FullHalf default and with FullHalf 0 and 1.
class SecondGenerationTest : public FamilyTest {};

TEST_P(SecondGenerationTest, PresetsAndLineConfigurationAtOpen) {
  for (int fullHalf : {-1, 0, 1}) {
    auto& dev = MakeDevice(0, 0);
    dev.PokeGnc(6, 0xC0C0);  // unrelated bits beside the duplex outputs of GNC word 6
    if (fullHalf < 0)
      std::remove(Work(std::string(R().lib) + ".ini").c_str());
    else
      testutil::WriteFile(Work(std::string(R().lib) + ".ini"), "[BOARD_0]\r\nFullHalf_0=" + std::to_string(fullHalf) +
                                                                   "\r\nFullHalf_1=" + std::to_string(fullHalf) +
                                                                   "\r\nBaudrate_0=12\r\nLongFrame_0=1\r\n");
    Load();
    ASSERT_EQ(Fn<BoardFn>("VX_open")(0), 0u);
    const int f = fullHalf < 0 ? R().fullHalfDefault : fullHalf;
    const std::string where = std::string("FullHalf ") + std::to_string(fullHalf);
    for (int line = 0; line < R().lines; ++line) {
      EXPECT_EQ(dev.PeekWord(LineWord(line, 707)), R().preset) << where;
      EXPECT_EQ(dev.PeekWord(LineWord(line, 708)), R().preset) << where;
      const uint16_t speed = (fullHalf >= 0 && line == 0) ? 0x0103 : 0x0002;
      EXPECT_EQ(dev.PeekWord(LineWord(line, 711)), speed | (f ? 0x10 : 0)) << where << " line " << line;
    }
    const uint16_t control = dev.PeekGnc(0x54);
    switch (R().duplex) {
      case Duplex::kBits2And5:
        EXPECT_EQ(control & 0x36, 0x12 | (f ? 0x24 : 0)) << where;
        break;
      case Duplex::kBit5:
        EXPECT_EQ(control & 0x36, 0x12 | (f ? 0x20 : 0)) << where;
        break;
      case Duplex::kWord1024WhenHalf:
        EXPECT_EQ(dev.PeekWord(1024), f ? 0 : 1) << where;
        break;
      case Duplex::kWord1026WhenFull:
        EXPECT_EQ(dev.PeekWord(1026), f ? 1 : 0) << where;
        break;
      case Duplex::kGncWrite6:
        EXPECT_EQ(dev.PeekGnc(6), f ? 1 : 0) << where;
        break;
      case Duplex::kGncBit6:
        EXPECT_EQ(dev.PeekGnc(6), 0xC0C0 | (f ? (R().lines > 1 ? 0x11 : 0x01) : 0)) << where;
        break;
      case Duplex::kNone:
        break;
    }
    Unload();
    m_devices[0].reset();
    std::string path, why;
    ASSERT_TRUE(sim::Device::PathOf(std::string(Type().deviceBase) + "0", &path));
    ASSERT_TRUE(sim::Device::Remove(path, &why)) << why;
  }
}

// Register functions read and write the line's register words; a driver that refuses the
// request gives 12 and leaves the caller's word alone, whatever the access variant.
TEST_P(SecondGenerationTest, RegisterFunctionsAndTheirFailureCode) {
  auto& dev = OpenBoard0();
  const int line = R().lines - 1;
  dev.PokeWord(LineWord(line, 704), 0x0A0B);
  uint16_t v = 0;
  EXPECT_EQ(Fn<GetFn>("VX_GetSCR")(0, line, &v), 0u);
  EXPECT_EQ(v, 0x0A0B);
  EXPECT_EQ(Fn<ResetFn>("VX_SetC1CR")(0, line, 1), 0u);
  EXPECT_EQ(dev.PeekWord(LineWord(line, 709)), 1);
  uint16_t cord[3] = {};
  dev.PokeWord(LineWord(line, 714), 0x4645);
  EXPECT_EQ(Fn<GetFn>("VX_GetCORD")(0, line, cord), 0u);
  EXPECT_EQ(cord[2], 0x4645);
  EXPECT_EQ(Fn<GetFn>("VX_GetSCR")(0, R().lines, &v), 3u);
  dev.SetFailRead(true);
  v = 0x1111;
  EXPECT_EQ(Fn<GetFn>("VX_GetSCR")(0, line, &v), 12u);
  EXPECT_EQ(v, 0x1111);
  EXPECT_EQ(Fn<GetFn>("VX_GetCORD")(0, line, cord), 12u);
  dev.SetFailWrite(true);
  EXPECT_EQ(Fn<ResetFn>("VX_SetC1CR")(0, line, 1), 12u);
}

// The word functions report a request the driver refuses as the register functions do (12); a
// read that fails leaves the caller's words as they were, also a per-word read that got some of
// its words. Area + ID beyond the areas 0, 64 and 128 is still a word of the line.
TEST_P(FamilyTest, WordFunctionsReportARefusedRequest) {
  using OutFn = uint32_t (*)(int, int, int, int, uint16_t);
  using WriteFn = uint32_t (*)(int, int, int, int, const uint16_t*);
  auto& dev = OpenBoard0();
  const auto inp = Fn<InpFn>("VX_inp");
  const auto out = Fn<OutFn>("VX_out");
  const auto read = Fn<ReadFn>("VX_read");
  const auto write = Fn<WriteFn>("VX_write");
  const int deviceWords = static_cast<int>(wire::kLinkWords);  // from word 0 of line 0's window
  constexpr uint16_t kUntouched = 0xEEEE;

  const struct {
    const char* name;
    bool faultSwitches;  // the device refuses every read and write
    int area, id;
    uint32_t result;
  } words[] = {
      {"faultSwitches", true, 128, 5, 12},
      {"beforeTheWindow", false, -64, 1, 12},
      {"pastTheDevice", false, deviceWords, 0, 12},
      {"beyondTheNamedAreas", false, 192, 5, 0},
      {"inputArea", false, 128, 63, 0},
  };
  for (const auto& c : words) {
    dev.SetFailRead(c.faultSwitches);
    dev.SetFailWrite(c.faultSwitches);
    const uint32_t word = static_cast<uint32_t>(c.area + c.id);
    if (c.result == 0) dev.PokeWord(word, 0x0BAD);
    uint16_t v = kUntouched;
    EXPECT_EQ(inp(0, 0, c.area, c.id, &v), c.result) << c.name;
    EXPECT_EQ(v, c.result == 0 ? 0x0BAD : kUntouched) << c.name;
    EXPECT_EQ(out(0, 0, c.area, c.id, 0x600D), c.result) << c.name;
    if (c.result == 0 || c.faultSwitches) {
      EXPECT_EQ(dev.PeekWord(word), c.result == 0 ? 0x600D : 0) << c.name;
    }
  }

  const struct {
    const char* name;
    bool faultSwitches;
    int offset, count;
    uint32_t result;
  } ranges[] = {
      {"faultSwitches", true, 300, 3, 12},
      {"partlyPastTheDevice", false, deviceWords - 2, 4, 12},  // a per-word read gets 2 of the 4
      {"longerThanTheDevice", false, 0, deviceWords + 1, 12},
      {"negativeCount", false, 300, -1, 12},
      {"zeroCount", false, 300, 0, 0},
      {"lastWordsOfTheDevice", false, deviceWords - 2, 2, 0},
  };
  std::vector<uint16_t> buffer(wire::kLinkWords + 1);
  for (const auto& c : ranges) {
    dev.SetFailRead(c.faultSwitches);
    dev.SetFailWrite(c.faultSwitches);
    dev.PokeWord(static_cast<uint32_t>(deviceWords - 2), 0x1234);
    dev.PokeWord(static_cast<uint32_t>(deviceWords - 1), 0x5678);
    std::fill(buffer.begin(), buffer.end(), kUntouched);
    EXPECT_EQ(read(0, 0, c.offset, c.count, buffer.data()), c.result) << c.name;
    if (c.result != 0) {
      EXPECT_EQ(std::count(buffer.begin(), buffer.end(), kUntouched), static_cast<long>(buffer.size())) << c.name;
    } else if (c.count > 0) {
      EXPECT_EQ(buffer[0], 0x1234) << c.name;
      EXPECT_EQ(buffer[1], 0x5678) << c.name;
    }
    EXPECT_EQ(write(0, 0, c.offset, c.count, buffer.data()), c.result) << c.name;
  }
  // A per-word read longer than the device asks the driver nothing.
  dev.SetFailRead(false);
  const uint64_t reads = dev.ReadCount();
  EXPECT_EQ(read(0, 0, 0, deviceWords + 1, buffer.data()), 12u);
  EXPECT_EQ(dev.ReadCount() - reads, R().access == Access::kOneCall ? 1u : 0u);
}

// How a range read reaches the driver: one request, or one per word (length 2, or 1 on a driver
// that counts words), each at its own word's byte offset.
TEST_P(FamilyTest, MemoryAccessVariant) {
  auto& dev = OpenBoard0();
  const int line = R().lines - 1;
  for (int i = 0; i < 3; ++i) dev.PokeWord(LineWord(line, 300 + i), static_cast<uint16_t>(0xA000 + i));
  uint16_t words[3] = {};
  const uint64_t reads = dev.ReadCount();
  EXPECT_EQ(Fn<ReadFn>("VX_read")(0, line, 300, 3, words), 0u);
  EXPECT_EQ(words[0], 0xA000);
  EXPECT_EQ(words[2], 0xA002);
  const bool one = R().access == Access::kOneCall;
  EXPECT_EQ(dev.ReadCount() - reads, one ? 1u : 3u);
  EXPECT_EQ(dev.Header().lastReadOffset, 2 * int64_t{LineWord(line, one ? 300 : 302)});
  EXPECT_EQ(dev.Header().lastReadBytes, one ? 6 : R().access == Access::kPerWord ? 2 : 1);
  const uint64_t before = dev.ReadCount();
  EXPECT_EQ(Fn<ReadFn>("VX_read")(0, line, 300, 0, words), 0u);
  EXPECT_EQ(dev.ReadCount() - before, one ? 1u : 0u);  // a count of 0 makes no per-word call
}

TEST_P(FamilyTest, BoardInfoRecord) {
  auto& dev = OpenBoard0();
  for (int i = 0; i < 40; ++i) dev.InfoRecord()[i] = static_cast<unsigned char>(0xA0 + i);
  unsigned char info[48];
  std::memset(info, 0xEE, sizeof info);
  EXPECT_EQ(Fn<InfoFn>("VX_boardinfo")(0, info), 0u);
  for (int i = 0; i < 48; ++i) {
    int want = i < R().infoBytes ? 0xA0 + i : 0xEE;
    if (R().shortInfo && i >= 8 && i < 24) want = 0;  // the 12-byte answer widened to 28
    ASSERT_EQ(info[i], want) << "byte " << i;
  }
  if (R().shortInfo) {  // a failed short request leaves the record untouched and reports 0
    dev.SetFailControl(wire::kFailInfo);
    std::memset(info, 0xEE, sizeof info);
    EXPECT_EQ(Fn<InfoFn>("VX_boardinfo")(0, info), 0u);
    EXPECT_EQ(info[0], 0xEE);
  }
}

// The last process to unload zero-fills the reset range of every line of its open boards and
// stops each line its own way.
TEST_P(FamilyTest, UnloadOfTheLastProcessStopsEveryLine) {
  auto& dev = OpenBoard0();
  for (int line = 0; line < R().lines; ++line) {
    for (uint32_t w = 1; w <= 640; ++w) dev.PokeWord(LineWord(line, w), 0x1111);
    dev.PokeWord(LineWord(line, ControlWord(R())), 0x003F);
    dev.PokeWord(LineWord(line, 1024), 0x0004);
  }
  Unload();
  for (int line = 0; line < R().lines; ++line) {
    EXPECT_EQ(dev.PeekWord(LineWord(line, ControlWord(R()))), 0) << line;
    EXPECT_EQ(dev.PeekWord(LineWord(line, 1)), 0) << line;
    EXPECT_EQ(dev.PeekWord(LineWord(line, 640)), 0) << line;
    if (FirstGeneration(R())) {
      EXPECT_EQ(dev.PeekWord(LineWord(line, 1024)), 0) << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, FamilyTest, ::testing::ValuesIn(kRows), RowName);
INSTANTIATE_TEST_SUITE_P(Boards, SecondGenerationTest, ::testing::ValuesIn(RowsOfGeneration(2)), RowName);

// Cases of single board types, on the same fixture.
const Row& RowOf(wire::BoardType type) {
  for (const Row& r : kRows)
    if (r.type == type) return r;
  return kRows[0];
}

class OneTypeTest : public FamilyTest {};

TEST_P(OneTypeTest, EdgeCases) {
  const auto type = R().type;
  if (type == wire::BoardType::VX20Pcc) {
    MakeDevice(0, 0);
    Load();
    EXPECT_EQ(Fn<BoardFn>("VX_open")(2), 3u);
  } else if (type == wire::BoardType::K3VXMst) {
    MakeDevice(0, 0);
    testutil::WriteFile(Work("K3VXMstLog.ini"), "[LOG]\r\nLOGLEVEL=10007H\r\n");
    Load();
    EXPECT_EQ(Fn<BoardFn>("VX_open")(1), 3u);
    char text[32];
    Fn<TextFn>("VX_dllname")(text);
    EXPECT_STREQ(text, "K3K3VXMst.dll");
    // The file names keep K3VXMst: its INI is K3VXMst.ini.
    testutil::WriteFile(Work("K3VXMst.ini"), "[BOARD_0]\r\nFullHalf_0=1\r\n");
    ASSERT_EQ(Fn<BoardFn>("VX_open")(0), 0u);
    EXPECT_EQ(Dev(0).PeekGnc(6), 1);
    // Log files and banners say K3VXMst, the lines of the exports and objects K3K3VXMst.
    Unload();
    const std::string log = testutil::ReadFile(Work("K3VXMstLog_0000.log"));
    for (const char* line :
         {"------------------- K3VXMst.dll Service Start -------------------", "K3K3VXMst(1) VX_open NG: Ret(3h)",
          "K3K3VXMstBrd0 open: OK: <Device=\\\\.\\K3VXDrv0", "K3K3VXMst(0) VX_open: OK",
          "------------------- K3VXMst.dll Service Stop -------------------"})
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  } else if (type == wire::BoardType::VX20eMst) {
    auto& dev = OpenBoard0();
    dev.PokeWord(1157, 0x4321);
    uint16_t v = 0;
    EXPECT_EQ(Fn<InpFn>("VX_inp")(0, 1, 128, 5, &v), 0u);
    EXPECT_EQ(v, 0x4321);
    EXPECT_EQ(dev.Header().lastReadOffset, 2 * 1157);
  } else if (type == wire::BoardType::K1EVXMst) {
    auto& dev = OpenBoard0();
    dev.PokeWord(704, 0x003F);
    const uint64_t journal = dev.JournalCount();
    EXPECT_EQ(Fn<ResetFn>("VX_reset")(0, 0, 0), 0u);
    wire::JournalEntry e[4];
    ASSERT_EQ(dev.JournalSince(journal, e, 4), 1u);
    EXPECT_EQ(e[0].byteOffset, 2);
    EXPECT_EQ(e[0].length, 2 * 704);
    EXPECT_EQ(dev.PeekWord(704), 0);
  } else if (type == wire::BoardType::MVXMst) {
    auto& dev = OpenBoard0();
    dev.SetFailRead(true);
    uint16_t v = 0x2222;
    // A per-word access that fails is reported like any failed request (12), not as success.
    EXPECT_EQ(Fn<GetFn>("VX_GetSCR")(0, 0, &v), 12u);
    EXPECT_EQ(v, 0x2222);
  } else if (type == wire::BoardType::K2VXMst) {
    EXPECT_EQ(R().lines, 1);
    OpenBoard0();
    EXPECT_EQ(Fn<LineIdFn>("VX_start")(0, 1, 5), 3u);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, OneTypeTest,
                         ::testing::Values(RowOf(wire::BoardType::VX20Pcc), RowOf(wire::BoardType::K3VXMst),
                                           RowOf(wire::BoardType::VX20eMst), RowOf(wire::BoardType::K1EVXMst),
                                           RowOf(wire::BoardType::MVXMst), RowOf(wire::BoardType::K2VXMst)),
                         RowName);

}  // namespace
