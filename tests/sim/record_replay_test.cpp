// A recording of the live link replayed on a desk: an application runs against vexa-sim while
// `vexactl record` records its line; the same application then runs against `vexa-sim replay`
// of that recording, recorded again, and `vexactl diff` finds the same outputs. Also diff's
// verdicts on recordings written to order, and plot's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/device.h"
#include "support/platform/clock.h"
#include "tests/sim/sim_test_util.h"
#include "tests/vexa/vexa_child.h"
#include "tools/vexactl/recording.h"

namespace {

using vexactl::Recording;

// The application: for 1 s from its load, copies DIO_1's inputs to its outputs with the low
// byte inverted, every 2 ms; reports "<failed calls>" at the end.
VEXA_CHILD_BODY(InvertDioOneForAWhile) {
  unsigned failed = 0;
  if (VX(lib, VX_DIO_Open)(1) != 0) ++failed;
  io.Report("open");
  const uint64_t end = platform::MonotonicNs() + 1000000000ull;
  while (platform::MonotonicNs() < end) {
    uint16_t in = 0;
    if (VX(lib, VX_DIO_InData)(1, &in) != 0) ++failed;
    if (VX(lib, VX_DIO_OutData)(1, in ^ 0x00FF) != 0) ++failed;
    platform::SleepMs(2);
  }
  if (VX(lib, VX_DIO_Close)(1) != 0) ++failed;
  io.Report(std::to_string(failed));
}

testutil::ChildSetup In(const vexatest::TempFolder& folder) {
  return {folder.path(), {{"VEXA_RUNTIME_DIR", folder.runtime()}}, true};
}

// vexactl run in `folder` as a real process.
std::unique_ptr<testutil::ChildProcess> Vexactl(const vexatest::TempFolder& folder,
                                                const std::vector<std::string>& args) {
  return std::make_unique<testutil::ChildProcess>(VEXACTL_PROGRAM, args, In(folder));
}

int RunVexactl(const vexatest::TempFolder& folder, const std::vector<std::string>& args, std::string* output) {
  auto p = Vexactl(folder, args);
  *output = p->Output();
  return p->Wait();
}

class RecordReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const vexatest::TempFolder* f : {&m_plant, &m_desk})
      f->Write("Vexa.ini", simtest::VexaIni({"VX20Mst"}, {{"DIO_1", 1, 1, "3"}, {"DIO_2", 1, 2, "4"}}));
  }

  // Runs the application on `folder`'s link (vexa-sim running there) while vexactl records line
  // 1/1 to `file`; `during` runs once the application has opened its unit.
  void RecordApplication(const vexatest::TempFolder& folder, const std::string& file,
                         const std::function<void()>& during) {
    auto recorder = Vexactl(folder, {"record", file, "--line", "1/1", "--interval", "10"});
    ASSERT_TRUE(recorder->WaitFor("vexactl: recording 1 line")) << recorder->Output();
    {
      vexatest::VexaChild app(folder, "InvertDioOneForAWhile");
      ASSERT_EQ(app.Next(), "open");
      during();
      EXPECT_EQ(app.Next(), "0") << "no call failed";
      EXPECT_EQ(app.Wait(), 0);
    }
    platform::SleepMs(100);  // the unload's zero-fill reaches the recording
    recorder->Signal(SIGTERM);
    EXPECT_EQ(recorder->Wait(), 0) << recorder->Output();
  }

  vexatest::TempFolder m_plant, m_desk;
};

// The distinct values DIO_1's output word (ID 3) took in a recording, in order.
std::vector<uint16_t> OutputsOf(const std::string& file) {
  Recording r;
  std::string error;
  EXPECT_TRUE(vexactl::ReadRecording(file, &r, &error)) << error;
  const vexactl::LineTimeline t = vexactl::TimelineOf(r, 1, 1);
  std::vector<uint16_t> values;
  for (const vexactl::SlotChange& c : t.slots[64 + 3]) values.push_back(c.value);
  return values;
}

TEST_F(RecordReplayTest, TheApplicationOnTheDeskWritesWhatItWroteOnThePlant) {
  const std::string live = m_plant.path() + "/live.rec", desk = m_desk.path() + "/desk.rec";
  {
    testutil::SetEnv("VEXA_RUNTIME_DIR", m_plant.runtime());
    simtest::SimProcess sim({"run", m_plant.path()});
    ASSERT_TRUE(sim.WaitFor("vexa-sim: running on ")) << sim.Output();
    RecordApplication(m_plant, live, [&] {
      for (const char* input : {"0x1200", "0x3400", "0x5600"}) {
        platform::SleepMs(180);
        std::string out;
        EXPECT_EQ(simtest::RunSim({"set", "DIO_1", "input", input}, &out), 0) << out;
      }
    });
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(), 0);
  }
  {
    // The recorder observes: the application, the only one, started the line as it loaded and
    // stopped it as it ended, with vexactl holding libVexa all along.
    Recording r;
    std::string error;
    ASSERT_TRUE(vexactl::ReadRecording(live, &r, &error)) << error;
    std::vector<int> started;
    const vexactl::LineTimeline line = vexactl::TimelineOf(r, 1, 1);
    for (const vexactl::SlotChange& c : line.slots[vexactl::kSlotScr])
      if (started.empty() || started.back() != ((c.value & 0x3F) != 0)) started.push_back((c.value & 0x3F) != 0);
    EXPECT_EQ(started, (std::vector<int>{0, 1, 0})) << "stopped, started by the application, stopped at its end";
  }
  const std::vector<uint16_t> plant = OutputsOf(live);
  for (uint16_t v : {0x00FF, 0x12FF, 0x34FF, 0x56FF})
    EXPECT_NE(std::find(plant.begin(), plant.end(), v), plant.end()) << "the plant's outputs include " << v;
  {
    testutil::SetEnv("VEXA_RUNTIME_DIR", m_desk.runtime());
    simtest::SimProcess sim({"replay", live, m_desk.path()});
    ASSERT_TRUE(sim.WaitFor("vexa-sim: replaying ")) << sim.Output();
    RecordApplication(m_desk, desk, [] {});
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(), 0) << sim.Output();
  }
  testutil::SetEnv("VEXA_RUNTIME_DIR", "");
  EXPECT_EQ(OutputsOf(desk), plant);
  std::string out;
  EXPECT_EQ(RunVexactl(m_desk, {"diff", live, desk, "--tolerance", "150"}, &out), 0) << out;
  EXPECT_NE(out.find("DIO_1 ID 3 output        same\n"), std::string::npos) << out;
}

// Recordings written to order: the header of DIO_1 (ID 3, line 1/1), then samples of its
// output word at the given milliseconds, the line started at 0.
std::string Written(const std::vector<std::pair<int, uint16_t>>& outputs, const std::string& unit = "DIO_1") {
  vexactl::RecordingHeader h;
  h.intervalUs = 10000;
  h.lines = {{1, 1}};
  h.units = {{unit, 1, 1, 1, {3}}};
  std::string bytes(vexactl::kRecordingMagic, sizeof vexactl::kRecordingMagic);
  bytes += vexactl::EncodeHeader(h);
  bytes += vexactl::EncodeSample({0, 1, 1, {{vexactl::kSlotScr, 8}, {64 + 3, 0}}});
  for (const auto& [ms, value] : outputs)
    bytes += vexactl::EncodeSample({static_cast<uint64_t>(ms) * 1000000u, 1, 1, {{64 + 3, value}}});
  return bytes;
}

TEST(RecordingDiff, SameWithinTheToleranceDifferentOtherwise) {
  const std::string a = Written({{100, 1}, {300, 2}, {500, 3}});
  const struct {
    const char* what;
    std::string b;
    int exitCode;
    const char* says;
    const char* settle = "0";
  } cases[] = {
      {"the same file", a, 0, "same outputs"},
      {"a value passed through", Written({{100, 1}, {300, 9}, {305, 2}, {500, 3}}), 1, "change 3: A 0002h"},
      {"a value passed through, with --settle", Written({{100, 1}, {300, 9}, {305, 2}, {500, 3}}), 0, "same outputs",
       "20"},
      {"a value held, with --settle", Written({{100, 1}, {300, 9}, {400, 2}, {500, 3}}), 1, "change 3: A 0002h", "20"},
      {"changes 40 ms later", Written({{140, 1}, {340, 2}, {540, 3}}), 0, "same outputs"},
      {"a change 200 ms later", Written({{100, 1}, {500, 2}, {500, 3}}), 1, "change 3 to 0002h"},
      {"another value", Written({{100, 1}, {300, 7}, {500, 3}}), 1, "change 3: A 0002h"},
      {"a change more", Written({{100, 1}, {300, 2}, {500, 3}, {700, 4}}), 1, "B changes once more"},
      {"another unit", Written({{100, 1}, {300, 2}, {500, 3}}, "DIO_2"), 1, "only in A"},
  };
  vexatest::TempFolder folder;
  folder.Write("a.rec", a);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("b.rec", c.b);
    std::string out;
    EXPECT_EQ(RunVexactl(folder, {"diff", "a.rec", "b.rec", "--tolerance", "100", "--settle", c.settle}, &out),
              c.exitCode)
        << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
  std::string out;
  EXPECT_EQ(RunVexactl(folder, {"diff", "a.rec", "b.rec", "--json"}, &out), 1);
  EXPECT_EQ(out.rfind("{\"same\":false,\"tolerance_ms\":100,\"settle_ms\":0,\"outputs\":[", 0), 0u) << out;
  folder.Write("bad.rec", "not a recording");
  EXPECT_EQ(RunVexactl(folder, {"diff", "a.rec", "bad.rec"}, &out), 2);
  EXPECT_NE(out.find("bad.rec: not a vexactl recording"), std::string::npos) << out;
}

// A replayed line runs no model but those --model keeps: the recorded words of DIO_1 stay as
// played (its model, whose input is 0, would write over them every cycle), DIO_2 answers from its
// model and its recorded words are left out.
TEST(RecordingReplay, ModelsRunOnlyForTheUnitsKept) {
  vexatest::TempFolder folder;
  folder.Write("Vexa.ini", simtest::VexaIni({"VX20Mst"}, {{"DIO_1", 1, 1, "3"}, {"DIO_2", 1, 1, "4"}}));
  folder.Write("VexaSim.ini", "[DIO_2]\nInput=0x77\n");
  vexactl::RecordingHeader h;
  h.lines = {{1, 1}};
  h.units = {{"DIO_1", 1, 1, 1, {3}}, {"DIO_2", 1, 1, 1, {4}}};
  std::string bytes(vexactl::kRecordingMagic, sizeof vexactl::kRecordingMagic);
  bytes += vexactl::EncodeHeader(h);
  bytes += vexactl::EncodeSample({0, 1, 1, {{vexactl::kSlotScr, 8}, {128 + 3, 0x1234}, {128 + 4, 0x5555}, {3, 0}}});
  folder.Write("plant.rec", bytes);
  testutil::SetEnv("VEXA_RUNTIME_DIR", folder.runtime());
  simtest::SimProcess sim({"replay", folder.path() + "/plant.rec", folder.path(), "--model", "dio_2"});
  ASSERT_TRUE(sim.WaitFor("vexa-sim: replaying ")) << sim.Output();
  std::string out;
  EXPECT_EQ(simtest::RunSim({"device", "poke", "VX20Drv0", "704", "8"}, &out), 0) << out;  // the line started
  sim::Device device;
  std::string path;
  ASSERT_TRUE(sim::Device::PathOf("VX20Drv0", &path) && device.Open(path));
  bool played = false;
  for (int i = 0; i < 2000 && !played; ++i, platform::SleepMs(1))
    played = device.Image().PeekWord(128 + 3) == 0x1234 && device.Image().PeekWord(128 + 4) == 0x77;
  EXPECT_TRUE(played) << std::hex << device.Image().PeekWord(128 + 3) << " " << device.Image().PeekWord(128 + 4);
  platform::SleepMs(20);  // more cycles: nothing writes over them
  EXPECT_EQ(device.Image().PeekWord(128 + 3), 0x1234);
  EXPECT_EQ(device.Image().PeekWord(128 + 4), 0x77);
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0) << sim.Output();
  EXPECT_EQ(simtest::RunSim({"replay", folder.path() + "/plant.rec", folder.path(), "--model", "ADA_1"}, &out), 2);
  EXPECT_NE(out.find("--model ADA_1: "), std::string::npos) << out;
  testutil::SetEnv("VEXA_RUNTIME_DIR", "");
}

// A recorder killed while words change every refresh leaves a file that reads back: each record
// went out with one write, so at most the last one is torn.
TEST(RecordingRecorder, AKilledRecordersFileReadsBack) {
  vexatest::TempFolder folder;
  folder.Write("Vexa.ini", simtest::VexaIni({"VX20Mst"}, {{"ENC_1", 1, 1, "1,2,3", "ENCA"}}));
  folder.Write("VexaSim.ini", "[ENC_1]\nRate=7\n");
  testutil::SetEnv("VEXA_RUNTIME_DIR", folder.runtime());
  simtest::SimProcess sim({"run", folder.path()});
  ASSERT_TRUE(sim.WaitFor("vexa-sim: running on ")) << sim.Output();
  std::string out;
  EXPECT_EQ(simtest::RunSim({"device", "poke", "VX20Drv0", "704", "8"}, &out), 0) << out;  // the counter runs
  auto recorder = Vexactl(folder, {"record", "killed.rec"});
  ASSERT_TRUE(recorder->WaitFor("vexactl: recording 2 lines")) << recorder->Output();
  platform::SleepMs(300);
  recorder->KillHard();
  recorder->Wait();
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);
  testutil::SetEnv("VEXA_RUNTIME_DIR", "");
  Recording r;
  std::string error;
  ASSERT_TRUE(vexactl::ReadRecording(folder.path() + "/killed.rec", &r, &error)) << error;
  EXPECT_GT(r.samples.size(), 10u) << "a sample per refresh while the counter runs";
  const vexactl::LineTimeline line = vexactl::TimelineOf(r, 1, 1);
  size_t changes = 0;
  for (int id = 1; id <= 3; ++id) changes += line.slots[static_cast<size_t>(128 + id)].size();
  EXPECT_GT(changes, 10u) << "the counter's input words change";
}

TEST(RecordingPlot, DrawsAStepTracePerWordWithTimeLabels) {
  vexatest::TempFolder folder;
  folder.Write("a.rec", Written({{1000, 1}, {2000, 2}}));
  std::string out;
  ASSERT_EQ(RunVexactl(folder, {"plot", "a.rec", "dio_1", "-o", "a.svg"}, &out), 0) << out;
  const std::string svg = folder.Read("a.svg");
  EXPECT_NE(svg.find("<svg "), std::string::npos);
  EXPECT_NE(svg.find(">DIO_1 ID 3 output<"), std::string::npos) << "the output word has a trace";
  EXPECT_NE(svg.find(">2.00<"), std::string::npos) << "a time label at 2 s";
  EXPECT_EQ(svg.find("ID 3 input"), std::string::npos) << "no trace for a word never recorded";
  EXPECT_EQ(RunVexactl(folder, {"plot", "a.rec", "ADA_1"}, &out), 2);
  EXPECT_NE(out.find("no unit ADA_1 recorded"), std::string::npos) << out;
}

}  // namespace

namespace {

TEST(RecordingCommandLine, FaultsExit2AndNameThemselves) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"record"}, "vexactl record: missing argument"},
      {{"record", "a.rec", "b.rec"}, "unexpected argument 'b.rec'"},
      {{"record", "a.rec", "--duration", "0"}, "--duration 0"},
      {{"record", "a.rec", "--tolerance", "5"}, "unknown option '--tolerance'"},
      {{"diff", "a.rec"}, "vexactl diff: missing argument"},
      {{"diff", "a.rec", "b.rec", "c.rec"}, "unexpected argument 'c.rec'"},
      {{"plot", "a.rec"}, "vexactl plot: missing argument"},
      {{"status", "-o", "x.svg"}, "unknown option '-o'"},
  };
  vexatest::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.says);
    std::string out;
    EXPECT_EQ(RunVexactl(folder, c.args, &out), 2) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
}

}  // namespace
