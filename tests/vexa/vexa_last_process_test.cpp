// Processes loading and unloading libVexa at the same moment, over the real VX20Mst board
// library and a virtual board: the last one out stops the lines and clears the outputs, and a
// process that loads while the last one is leaving finds the lines started.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "sim/device.h"
#include "support/wire/line_window.h"
#include "tests/vexa/vexa_child.h"

using vexatest::Nums;
using vexatest::TempFolder;
using vexatest::VexaChild;

namespace {

constexpr uint32_t kLine2 = 2048;  // first word of line 2's window on a VX20Mst board
constexpr uint32_t kScr = wire::kSCR;
constexpr uint32_t kOutWord = 64 + 5;  // output word of DIO 1 (ID 5, line 1)

VEXA_CHILD_BODY(SetOutputAndHold) {
  io.Report(Nums({VX(lib, VX_DIO_Open)(1), VX(lib, VX_DIO_OutData)(1, 0x0005)}));
  io.WaitParent();
}

// Reports both lines' SCR as libVexa reads them (result and word of each), again for every line
// the parent sends, until it closes its end.
VEXA_CHILD_BODY(ReportLines) {
  std::string request;
  do {
    uint16_t scr1 = 0xFFFF, scr2 = 0xFFFF;
    io.Report(Nums({VX(lib, VX_InData)(1, 1, kScr, 0, &scr1), scr1, VX(lib, VX_InData)(1, 2, kScr, 0, &scr2), scr2}));
  } while (io.Request(&request));
}

// One VX20Mst device (switch 0) in the folder's runtime dir, used by the test process too.
class LastProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testutil::SetEnv("VEXA_RUNTIME_DIR", folder.runtime());
    testutil::SetEnv("VEXA_VIRTUAL_DEVICE", "1");  // the children's board is this one (Windows)
    ASSERT_TRUE(sim::Device::MakeDeviceDir());
    std::string path;
    ASSERT_TRUE(sim::Device::PathOf("VX20Drv0", &path));
    ASSERT_TRUE(device.Create(path, wire::BoardType::VX20Mst));
    device.Image().SetSwitch(0);
    folder.Write("Vexa.ini",
                 "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VX20Mst\r\n"
                 "StlMax_1=10\r\nStlMax_2=20\r\nTimeOutTimes_1=0\r\nTimeOutTimes_2=0\r\n"
                 "[DIO_1]\r\nKind=DIO\r\nBoard=1\r\nLine=1\r\nId=5\r\n");
  }
  void TearDown() override {
    testutil::SetEnv("VEXA_RUNTIME_DIR", "");
    testutil::SetEnv("VEXA_VIRTUAL_DEVICE", "");
  }

  uint16_t Word(uint32_t w) { return device.Image().PeekWord(w); }

  // A process that opens DIO 1, sets output 0005, reports and stays loaded until released.
  std::unique_ptr<VexaChild> Holder() { return std::make_unique<VexaChild>(folder, "SetOutputAndHold"); }
  // An observer (VEXA_OBSERVER=1) that reports the lines as it reads them (ReportLines).
  std::unique_ptr<VexaChild> Observer() {
    testutil::SetEnv("VEXA_OBSERVER", "1");
    auto child = std::make_unique<VexaChild>(folder, "ReportLines");
    testutil::SetEnv("VEXA_OBSERVER", "");
    return child;
  }
  // What an observer reads now.
  std::string Look(VexaChild& observer) {
    observer.Send("look");
    return observer.Next();
  }

  TempFolder folder;
  sim::Device device;
};

// Four processes end at once (each is released within microseconds of the others), many times
// over: every time the last of them zero-fills and stops both lines.
TEST_F(LastProcessTest, FourProcessesEndingTogetherLeaveTheLinesStoppedAndTheOutputsCleared) {
  constexpr int kRepetitions = 25;
  constexpr int kProcesses = 4;
  std::string failures;
  for (int rep = 0; rep < kRepetitions; ++rep) {
    std::vector<std::unique_ptr<VexaChild>> children;
    for (int p = 0; p < kProcesses; ++p) children.push_back(Holder());
    for (auto& c : children) ASSERT_EQ(c->Next(), "0 0") << "repetition " << rep;
    ASSERT_EQ(Word(kScr), 10) << "repetition " << rep;
    ASSERT_EQ(Word(kLine2 + kScr), 20) << "repetition " << rep;
    ASSERT_EQ(Word(kOutWord), 0x0005) << "repetition " << rep;
    for (auto& c : children) c->Release();
    for (auto& c : children) ASSERT_EQ(c->Wait(), 0) << "repetition " << rep;
    if (Word(kScr) != 0 || Word(kLine2 + kScr) != 0 || Word(kOutWord) != 0)
      failures += " " + std::to_string(rep) + "(SCR " + std::to_string(Word(kScr)) + "/" +
                  std::to_string(Word(kLine2 + kScr)) + ", out " + std::to_string(Word(kOutWord)) + ")";
  }
  EXPECT_EQ(failures, "") << "repetitions that left the lines started or the output set";
}

// The last process ends while the next one loads, many times over: the one that comes up
// always finds the lines started (it started them itself, or they were never stopped), and the
// one that ended last, with nobody after it, stops them.
TEST_F(LastProcessTest, AProcessLoadingWhileTheLastOneLeavesFindsTheLinesStarted) {
  constexpr int kRepetitions = 20;
  std::string failures;
  auto running = Holder();
  ASSERT_EQ(running->Next(), "0 0");
  for (int rep = 0; rep < kRepetitions; ++rep) {
    running->Release();
    auto next = Holder();
    ASSERT_EQ(running->Wait(), 0) << "repetition " << rep;
    ASSERT_EQ(next->Next(), "0 0") << "repetition " << rep;
    if (Word(kScr) != 10 || Word(kLine2 + kScr) != 20)
      failures += " " + std::to_string(rep) + "(SCR " + std::to_string(Word(kScr)) + "/" +
                  std::to_string(Word(kLine2 + kScr)) + ")";
    running = std::move(next);
  }
  running->Release();
  ASSERT_EQ(running->Wait(), 0);
  EXPECT_EQ(failures, "") << "repetitions whose new process found the lines stopped";
  EXPECT_EQ(Word(kScr), 0);
  EXPECT_EQ(Word(kLine2 + kScr), 0);
  EXPECT_EQ(Word(kOutWord), 0);
}

// Observers never count for the first/last rule: loaded before any application they start
// nothing; an application beside them is the first and starts the lines; when it ends, the lines
// stop and the output clears within a second while the observers stay loaded and read them
// stopped; observers that end leave a later application's lines running.
TEST_F(LastProcessTest, ObserversNeitherStartNorKeepTheLines) {
  std::vector<std::unique_ptr<VexaChild>> observers;
  for (int i = 0; i < 2; ++i) observers.push_back(Observer());
  for (auto& o : observers) ASSERT_EQ(o->Next(), "0 0 0 0");
  auto app = Holder();
  ASSERT_EQ(app->Next(), "0 0");
  EXPECT_EQ(Word(kScr), 10);
  EXPECT_EQ(Word(kLine2 + kScr), 20);
  EXPECT_EQ(Word(kOutWord), 0x0005);
  for (auto& o : observers) EXPECT_EQ(Look(*o), "0 10 0 20");

  const auto released = std::chrono::steady_clock::now();
  app->Release();
  ASSERT_EQ(app->Wait(), 0);
#ifndef _WIN32  // under Wine a process's exit alone takes a varying part of a second
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - released).count();
  EXPECT_LT(took, 1000);
#else
  (void)released;
#endif
  EXPECT_EQ(Word(kScr), 0);
  EXPECT_EQ(Word(kLine2 + kScr), 0);
  EXPECT_EQ(Word(kOutWord), 0);
  for (auto& o : observers) EXPECT_EQ(Look(*o), "0 0 0 0");

  auto next = Holder();
  ASSERT_EQ(next->Next(), "0 0");
  EXPECT_EQ(Word(kScr), 10);
  for (auto& o : observers) {
    o->CloseInput();
    EXPECT_EQ(o->Wait(), 0);
  }
  EXPECT_EQ(Word(kScr), 10);
  EXPECT_EQ(Word(kOutWord), 0x0005);
  next->Release();
  ASSERT_EQ(next->Wait(), 0);
  EXPECT_EQ(Word(kScr), 0);
}

}  // namespace
