// The link in-process: devices from Vexa.ini, which units a line's SCR lets run, VexaSim.ini,
// the single-instance lock and the control commands.
#include "sim/link.h"

#include <gtest/gtest.h>

#include "sim/control.h"
#include "support/platform/process.h"
#include "tests/sim/sim_test_util.h"

namespace {

using simtest::UnitLine;
using simtest::VexaIni;

// Fixture for the link tests: writes Vexa.ini, and VexaSim.ini when given, into the work
// directory, then opens a link on that directory and finds the device files it makes under the
// runtime directory's dev folder.
class LinkTest : public testutil::TempDirTest {
 protected:
  // VexaSim.ini is written only for a non-empty `simIni`, so passing nothing leaves the directory
  // without one unless an earlier write put it there.
  void WriteConfig(const std::vector<std::string>& boards, const std::vector<UnitLine>& units,
                   const std::string& simIni = "") {
    testutil::WriteFile(Work("Vexa.ini"), VexaIni(boards, units));
    if (!simIni.empty()) testutil::WriteFile(Work("VexaSim.ini"), simIni);
  }
  // A refused open is recorded as a test failure with the link's error text, but the null pointer
  // is still returned, so tests that need the link must ASSERT on it themselves.
  std::unique_ptr<sim::Link> Open(sim::LinkOptions options = {}) {
    std::string error;
    auto link = sim::Link::Open(m_work, options, &error);
    EXPECT_TRUE(link) << error;
    return link;
  }
  std::string Dev(const std::string& name) const { return m_runtime + "/dev/" + name; }
};

// Board kinds match in any letter case; board n gets device VX20Drv(n-1) with switch n-1, so three
// boards give devices 0..2 and no VX20Drv3.
TEST_F(LinkTest, EachBoardGetsTheDeviceAndSwitchItsLibraryProbesFor) {
  WriteConfig({"VX20Mst", "vx20mst", "VX20Mst"}, {});  // one Kind in any letter case
  {
    auto link = Open();
    ASSERT_TRUE(link);
    for (int n = 0; n < 3; ++n) {
      sim::Device device;
      ASSERT_TRUE(device.Open(Dev("VX20Drv" + std::to_string(n)))) << n;
      EXPECT_EQ(device.Image().Type(), wire::BoardType::VX20Mst);
      EXPECT_EQ(device.Image().Switch(), n) << "board " << n + 1;
    }
    EXPECT_FALSE(testutil::Exists(Dev("VX20Drv3")));
  }
  for (int n = 0; n < 3; ++n) EXPECT_FALSE(testutil::Exists(Dev("VX20Drv" + std::to_string(n)))) << "removed at close";

  sim::LinkOptions keep;
  keep.keepDevices = true;
  // Opened and destroyed at once, so only the keepDevices path decides whether the files survive.
  Open(keep).reset();
  EXPECT_TRUE(testutil::Exists(Dev("VX20Drv2"))) << "kept";
  auto again = Open();
  ASSERT_TRUE(again) << "a device file left behind is taken over";
}

// Each step writes the SCRs of both lines and fresh inputs, runs one cycle and checks which
// units answered (took their new input).
TEST_F(LinkTest, LineRunsOnlyUnitsAtOrBelowItsMaximumIdAndFreezesWhenStopped) {
  WriteConfig({"VX20Mst"}, {{"DIO_1", 1, 1, "3"}, {"DIO_2", 1, 1, "5"}, {"DIO_3", 1, 1, "2,6"}, {"DIO_4", 1, 2, "1"}});
  auto link = Open();
  ASSERT_TRUE(link);
  wire::DeviceImage image = link->BoardImage(1);
  struct Step {
    const char* what;
    uint16_t scr1, scr2;
    bool ran[4];  // DIO_1 (ID 3), DIO_2 (ID 5), DIO_3 (IDs 2 and 6) on line 1; DIO_4 (ID 1) on line 2
  };
  const Step steps[] = {
      {"both lines stopped", 0, 0, {false, false, false, false}},
      {"line 1 up to ID 4", 4, 0, {true, false, false, false}},
      {"line 1 up to ID 5", 5, 0, {true, true, false, false}},
      {"line 1 up to ID 63, line 2 up to 1", 63, 1, {true, true, true, true}},
      {"bits above 0..5 do not widen the range", 0x0104, 0, {true, false, false, false}},
      {"single start of ID 5", 5 << 8, 0, {false, true, false, false}},
      {"single start of ID 6 reaches its two-ID unit", 6 << 8, 0, {false, false, true, false}},
      {"stopped again", 0, 0, {false, false, false, false}},
  };
  const char* units[] = {"DIO_1", "DIO_2", "DIO_3", "DIO_4"};
  const int firstIds[] = {3, 5, 2, 1};
  // Every unit gets a fresh input each step via ++value, so after the loop unit u holds value - 3
  // + u. Example: in the first step DIO_1 gets 0x101 and DIO_4 gets 0x104, and 0x104 - 3 + 0 =
  // 0x101.
  uint16_t value = 0x100;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    image.PokeWord(wire::kSCR, step.scr1);
    image.PokeWord(2048 + wire::kSCR, step.scr2);
    uint16_t before[4];
    for (int u = 0; u < 4; ++u) {
      // Read before the new input is set, so a unit that did not run must still show what it took
      // in an earlier cycle.
      before[u] = link->UnitWords(units[u])->Input(firstIds[u]);
      std::string error;
      ASSERT_TRUE(link->Set(units[u], "Input", std::to_string(++value), &error)) << error;
    }
    // One cycle by hand: only the units the SCRs let run copy their new setting into the input
    // word.
    ASSERT_TRUE(link->RunCycles(1));
    for (int u = 0; u < 4; ++u) {
      const uint16_t now = link->UnitWords(units[u])->Input(firstIds[u]);
      EXPECT_EQ(now, step.ran[u] ? uint16_t(value - 3 + u) : before[u]) << units[u];
    }
  }
}

// A silent unit keeps its last input; the master reports it as not answering (status bit 15 over
// the unit's last status) until it answers again.
TEST_F(LinkTest, SilentUnitKeepsItsLastInputAndIsReportedAsNotAnswering) {
  WriteConfig({"VX20Mst"}, {{"DIO_1", 1, 2, "9"}}, "[DIO_1]\nInput=0x1111\nStatus=0x0002\n");
  auto link = Open();
  ASSERT_TRUE(link);
  link->BoardImage(1).PokeWord(2048 + wire::kSCR, 63);
  ASSERT_TRUE(link->RunCycles(2));
  // Copied once here, yet the checks below after further cycles see new values, so LineWords reads
  // the live board image rather than a snapshot.
  sim::LineWords words = *link->UnitWords("DIO_1");
  EXPECT_EQ(words.Input(9), 0x1111);
  std::string error;
  // Unit names and keys are matched in any letter case.
  ASSERT_TRUE(link->Set("dio_1", "SILENT", "on", &error)) << error;
  ASSERT_TRUE(link->Set("DIO_1", "input", "0x2222", &error)) << error;
  ASSERT_TRUE(link->Set("DIO_1", "status", "0", &error)) << error;
  ASSERT_TRUE(link->RunCycles(3));
  EXPECT_EQ(words.Input(9), 0x1111);
  // 0x8002 is bit 15 laid over the last written status 0x0002; the status 0 set while silent has
  // not been delivered.
  EXPECT_EQ(words.Status(9), 0x8002);
  ASSERT_TRUE(link->Set("DIO_1", "silent", "off", &error)) << error;
  ASSERT_TRUE(link->RunCycles(1));
  EXPECT_EQ(words.Input(9), 0x2222);
  EXPECT_EQ(words.Status(9), 0);
}

// The master polls IDs 1..highest (or the single ID); a polled ID where no unit runs reads bit 15
// (no answer), an ID it does not poll keeps its word, and an ID whose unit runs again starts
// from 0. Each step sets the SCR, runs one cycle and reads the status words of IDs 1..8.
TEST_F(LinkTest, AnIdWithoutAUnitReadsAsNotAnsweringWhereTheLinePollsIt) {
  WriteConfig({"VX20Mst"}, {{"DIO_1", 1, 1, "3"}, {"DIO_3", 1, 1, "2,6"}});
  auto link = Open();
  ASSERT_TRUE(link);
  wire::DeviceImage image = link->BoardImage(1);
  sim::LineWords words = *link->Line(1, 1);
  // ID 7 holds a word from an earlier poll, showing which IDs a step leaves alone.
  words.SetStatus(7, 0x1234);  // what an earlier poll left there
  constexpr uint16_t N = wire::kStatusNoAnswer;
  struct Step {
    const char* what;
    uint16_t scr;
    uint16_t status[8];  // IDs 1..8
  };
  // With SCR 4, IDs 2 and 4 read bit 15 even though ID 2 belongs to DIO_3: its ID 6 lies above 4,
  // so the whole unit does not run.
  const Step steps[] = {
      {"stopped: nothing polled", 0, {0, 0, 0, 0, 0, 0, 0x1234, 0}},
      {"up to ID 4: DIO_3 (IDs 2, 6) lies above it and does not run", 4, {N, N, 0, N, 0, 0, 0x1234, 0}},
      {"up to ID 6: DIO_3 answers again from 0", 6, {N, 0, 0, N, N, 0, 0x1234, 0}},
      {"single start of ID 3: the other IDs keep their words", 3 << 8, {N, 0, 0, N, N, 0, 0x1234, 0}},
      {"up to ID 63", 63, {N, 0, 0, N, N, 0, N, N}},
      {"stopped again: the words stay", 0, {N, 0, 0, N, N, 0, N, N}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    image.PokeWord(wire::kSCR, step.scr);
    ASSERT_TRUE(link->RunCycles(1));
    for (int id = 1; id <= 8; ++id) EXPECT_EQ(words.Status(id), step.status[id - 1]) << "ID " << id;
  }
  // The "up to ID 63" step polled every ID up to 63, so an ID with no unit keeps its no-answer
  // word there too.
  EXPECT_EQ(words.Status(63), N);
  EXPECT_EQ(link->Line(1, 2)->Status(1), 0) << "line 2 was never started";
}

// The first generation starts a line with its control word 0: the same polling, no single start.
TEST_F(LinkTest, AnIdWithoutAUnitDoesNotAnswerOnAFirstGenerationLine) {
  WriteConfig({"VXMst02"}, {{"DIO_1", 1, 1, "2"}});
  auto link = Open();
  ASSERT_TRUE(link);
  sim::LineWords words = *link->Line(1, 1);
  link->BoardImage(1).PokeWord(0, 3);
  ASSERT_TRUE(link->RunCycles(1));
  EXPECT_EQ(words.Status(1), wire::kStatusNoAnswer);
  EXPECT_EQ(words.Status(2), 0);
  EXPECT_EQ(words.Status(3), wire::kStatusNoAnswer);
  EXPECT_EQ(words.Status(4), 0) << "above the highest ID: not polled";
}

// One refused configuration: `name` becomes the test name, and every string in `mentions` must
// appear in the error text.
struct BadConfig {
  const char* name;
  std::string vexaIni;
  std::string simIni;
  std::vector<std::string> mentions;
};

class LinkConfigTest : public LinkTest, public ::testing::WithParamInterface<BadConfig> {};

const std::string kOneDio = VexaIni({"VX20Mst"}, {{"DIO_1", 1, 1, "1"}});

// Errors name the file, with a line number where one line is to blame, for example VexaSim.ini:3
// for a key on the third line. Two board entries that share VX20Drv0 are refused, and so are more
// VX20Pcc boards than its library serves.
INSTANTIATE_TEST_SUITE_P(
    Refused, LinkConfigTest,
    ::testing::Values(
        BadConfig{"UnknownUnitKey", kOneDio, "[DIO_1]\nInput=1\nColour=red\n", {"VexaSim.ini:3", "[DIO_1]", "Colour"}},
        BadConfig{"BadValue", kOneDio, "[DIO_1]\nInput=0x10000\n", {"VexaSim.ini:2", "[DIO_1]", "Input", "0x10000"}},
        BadConfig{"UnitNotInVexaIni", kOneDio, "[DIO_2]\nInput=1\n", {"VexaSim.ini", "[DIO_2]", "no unit DIO_2"}},
        BadConfig{"UnknownSection", kOneDio, "[Lamps]\nInput=1\n", {"VexaSim.ini:1", "[Lamps]"}},
        // Unit numbers 1..1024 as the library forms them ("%d"): DIO_1024 is a unit section.
        BadConfig{"HighestUnitNumber", kOneDio, "[DIO_1024]\nInput=1\n", {"VexaSim.ini", "no unit DIO_1024"}},
        BadConfig{
            "UnitNumberAboveTheHighest", kOneDio, "[DIO_1025]\nInput=1\n", {"VexaSim.ini:1", "[DIO_1025] is neither"}},
        BadConfig{
            "UnitNumberWithLeadingZero", kOneDio, "[DIO_01]\nInput=1\n", {"VexaSim.ini:1", "[DIO_01] is neither"}},
        BadConfig{"KeyTwice", kOneDio, "[DIO_1]\nInput=1\ninput=2\n", {"VexaSim.ini:3", "input", "twice"}},
        BadConfig{"KeyBeforeSection", kOneDio, "Input=1\n", {"VexaSim.ini:1", "Input"}},
        BadConfig{"NotAKeyLine", kOneDio, "[DIO_1]\nloopback\n", {"VexaSim.ini:2", "loopback"}},
        BadConfig{"CycleOutOfRange", kOneDio, "[VexaSim]\nCycleMs=0\n", {"VexaSim.ini:2", "CycleMs"}},
        BadConfig{"UnknownGlobalKey", kOneDio, "[VexaSim]\nSpeed=2\n", {"VexaSim.ini:2", "Speed"}},
        BadConfig{"NoBoards", "[VEXA]\nBoard=0\n", "", {"Vexa.ini", "Board=0"}},
        BadConfig{"TooManyBoards", "[VEXA]\nBoard=5\n", "", {"Vexa.ini", "Board=5"}},
        BadConfig{"UnknownBoardKind", VexaIni({"VX20Mst", "Toaster"}, {}), "", {"Vexa.ini", "[Board_2]", "Toaster"}},
        BadConfig{"MoreBoardsThanItsLibraryServes",
                  VexaIni({"VX20Pcc", "VX20Pcc", "VX20Pcc"}, {}),
                  "",
                  {"[Board_3]", "serves 2"}},
        BadConfig{"TwoKindsOnOneDevice", VexaIni({"VX20Mst", "VX20Mst.dll"}, {}), "", {"VX20Drv0", "boards 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// After each refusal no device file may remain, and a valid configuration must open at once, which
// shows the single-instance lock was released.
TEST_P(LinkConfigTest, WithAMessageNamingFileSectionAndKey) {
  const BadConfig& c = GetParam();
  testutil::WriteFile(Work("Vexa.ini"), c.vexaIni);
  if (!c.simIni.empty()) testutil::WriteFile(Work("VexaSim.ini"), c.simIni);
  std::string error;
  EXPECT_FALSE(sim::Link::Open(m_work, {}, &error));
  for (const std::string& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << m << " in: " << error;
  EXPECT_FALSE(testutil::Exists(Dev("VX20Drv0"))) << "no device left behind";
  // The lock went with the refused link.
  testutil::WriteFile(Work("Vexa.ini"), kOneDio);
  // The bad VexaSim.ini is removed, otherwise the second open would be refused again for the same
  // reason.
  unlink(Work("VexaSim.ini").c_str());
  EXPECT_TRUE(Open());
}

TEST_F(LinkTest, UnitsTheLibraryWouldRefuseAreListedNotRun) {
  WriteConfig(
      {"VX20Mst"},
      {{"DIO_1", 1, 3, "1"}, {"DIO_2", 1, 1, "64"}, {"DIO_3", 2, 1, "1"}, {"DIO_4", 1, 1, "x"}, {"DIO_5", 1, 1, "4"}});
  auto link = Open();
  ASSERT_TRUE(link);
  const std::string all = [&] {
    std::string s;
    for (const auto& w : link->Warnings()) s += w + "\n";
    return s;
  }();
  for (const char* expected : {"DIO_1 is not emulated: Line=3", "DIO_2 is not emulated: link ID 64",
                               "DIO_3 is not emulated: Board=2", "DIO_4 is not emulated: no link ID"})
    EXPECT_NE(all.find(expected), std::string::npos) << expected << " in:\n" << all;
  EXPECT_EQ(all.find("DIO_5"), std::string::npos);
  std::string error;
  EXPECT_FALSE(link->Set("DIO_1", "input", "1", &error));
  EXPECT_NE(error.find("not emulated"), std::string::npos) << error;
  EXPECT_TRUE(link->Set("DIO_5", "input", "1", &error)) << error;
  EXPECT_FALSE(link->UnitWords("DIO_1"));
}

TEST_F(LinkTest, UnitsSharingAnIdAreReported) {
  WriteConfig({"VX20Mst"}, {{"DIO_1", 1, 1, "4"}, {"DIO_2", 1, 1, "4"}, {"DIO_3", 1, 2, "4"}});
  auto link = Open();
  ASSERT_TRUE(link);
  ASSERT_EQ(link->Warnings().size(), 1u);
  EXPECT_NE(link->Warnings()[0].find("DIO_1 and DIO_2 share a link ID on board 1 line 1"), std::string::npos)
      << link->Warnings()[0];
}

TEST_F(LinkTest, SecondLinkOnTheSameRuntimeDirIsRefusedAndTouchesNothing) {
  WriteConfig({"VX20Mst"}, {{"DIO_1", 1, 1, "1"}});
  auto first = Open();
  ASSERT_TRUE(first);
  // A marker word that must still be there after the refused second open.
  first->BoardImage(1).PokeWord(100, 0xCAFE);
  platform::ProcessIdentity self;
  ASSERT_TRUE(platform::SelfIdentity(&self));
  std::string error;
  EXPECT_FALSE(sim::Link::Open(m_work, {}, &error));
  // The error names the runtime directory and the pid of the link holding it, which is this test
  // process.
  EXPECT_EQ(error, "another simulator is running on " + m_runtime + " (pid " + std::to_string(self.pid) + ")");
  EXPECT_EQ(first->BoardImage(1).PeekWord(100), 0xCAFE);
  EXPECT_TRUE(testutil::Exists(Dev("VX20Drv0")));
  first.reset();
  EXPECT_TRUE(Open()) << "free again once the first is gone";
}

TEST_F(LinkTest, CycleThreadRunsAtTheConfiguredPeriodAndStops) {
  // CycleMs in VexaSim.ini is kept by the link in microseconds: 2 ms becomes 2000.
  WriteConfig({"VX20Mst"}, {{"DIO_1", 1, 1, "1"}}, "[VexaSim]\nCycleMs=2\n");
  auto link = Open();
  ASSERT_TRUE(link);
  EXPECT_EQ(link->CycleUs(), 2000u);
  sim::LinkOptions options;
  options.cycleUs = 1000;
  link.reset();
  link = Open(options);
  EXPECT_EQ(link->CycleUs(), 1000u) << "the option wins over VexaSim.ini";

  std::string error;
  // A second Start fails while the cycle thread runs, and so does RunCycles; both checks depend on
  // this Start having succeeded.
  ASSERT_TRUE(link->Start(&error)) << error;
  EXPECT_FALSE(link->Start(&error));
  EXPECT_FALSE(link->RunCycles(1)) << "no stepping by hand while the thread cycles";
  // SCR 1 lets DIO_1 at ID 1 run, so the thread's cycles carry 0x77 into its input.
  link->BoardImage(1).PokeWord(wire::kSCR, 1);
  ASSERT_TRUE(link->Set("DIO_1", "input", "0x77", &error));
  ASSERT_TRUE(link->WaitCycles(3, 5000));
  EXPECT_EQ(link->UnitWords("DIO_1")->Input(1), 0x77);
  link->Stop();
  // After Stop no cycle may run, so the count stays put and a short wait for one cycle fails;
  // stepping by hand works again.
  const uint64_t stopped = link->Cycles();
  EXPECT_FALSE(link->WaitCycles(1, 50));
  EXPECT_EQ(link->Cycles(), stopped);
  EXPECT_TRUE(link->RunCycles(1));
}

TEST_F(LinkTest, ControlCommands) {
  WriteConfig({"VX20Mst"}, {{"DIO_1", 1, 1, "1"}, {"DIO_2", 1, 2, "7"}});
  auto link = Open();
  ASSERT_TRUE(link);
  link->BoardImage(1).PokeWord(wire::kSCR, 8);
  // Commands arrive as words already split; setting a frozen unit still succeeds.
  sim::ControlReply r = sim::HandleControl(*link, {"set", "DIO_2", "input", "0xABCD"});
  EXPECT_TRUE(r.ok) << r.text;
  ASSERT_TRUE(link->RunCycles(1));
  r = sim::HandleControl(*link, {"status"});
  ASSERT_TRUE(r.ok);
  EXPECT_NE(r.text.find("board 1  VX20Mst"), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("line 1  live, IDs up to 8"), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("line 2  stopped"), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("DIO_1     DIO   ids 1            runs"), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("DIO_2     DIO   ids 7            frozen"), std::string::npos) << r.text;
  r = sim::HandleControl(*link, {"get", "dio_2"});
  ASSERT_TRUE(r.ok);
  EXPECT_NE(r.text.find("DIO_2: board 1 line 2"), std::string::npos) << r.text;
  // The get report prints the input word in hex with an h suffix.
  EXPECT_NE(r.text.find("in ABCDh"), std::string::npos) << r.text;

  const struct {
    std::vector<std::string> words;
    const char* mention;
  } bad[] = {
      {{"set", "DIO_1", "input", "0x1FFFF"}, "DIO_1: DIO: bad setting input=0x1FFFF"},
      {{"fault", "DIO_9", "silent", "on"}, "no unit DIO_9"},
      {{"get", "LAMP_1"}, "no unit LAMP_1"},
      {{"set", "DIO_1", "input"}, "commands:"},
      {{"reboot"}, "bad command 'reboot'"},
      {{}, "commands:"},
  };
  // Each bad command fails with a message; a missing value or an empty command answers with the
  // command list.
  for (const auto& c : bad) {
    r = sim::HandleControl(*link, c.words);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.text.find(c.mention), std::string::npos) << r.text;
  }
}

}  // namespace
