// The encoder unit through libVexa's VX_ENC_ exports against the link simulator. An application
// child loads libVexa and runs one export per request; while it waits for a reply the test
// steps the link one cycle at a time, so the unit answers only when the test lets it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/link.h"
#include "support/smphctrl.h"
#include "tests/sim/request_app.h"
#include "tests/sim/sim_test_util.h"
#include "tests/sim/unit_link_fixture.h"

namespace {

using simtest::NowMs;
constexpr int kBoard = simtest::kUnitBoard;
constexpr int kLine = simtest::kUnitLine;
// What PutCmd and GetCondition find in their out-values before the call: shows whether they
// were written.
constexpr uint16_t kStatusMark = 0xBEEF;
constexpr int kDataMark = -777;
constexpr uint32_t kConditionMark = 0xDEAD;

// The application: libVexa in a child that runs one request per line and answers each with the
// export's result and its out-values:
//   open U | close U                       -> r
//   cmd U CH CMD PARA                      -> r status data (status, data as the call left them)
//   timed U CH CMD PARA                    -> r status data milliseconds
//   nullstatus U CH | nulldata U CH        -> r
//   cond U | nullcond U                    -> r condition
//   loop U CH N BASE                       -> wrong replies among N pairs of commands: a preset
//                                             to BASE+i and a read (BASE != 0), or set rate 0 and
//                                             read rate (BASE = 0)
std::string EncAnswer(void* lib, const std::string& request) {
  const simtest::RequestWords w = simtest::Split(request);
  const long a = w.n[0], b = w.n[1], c = w.n[2], d = w.n[3];
  const int unit = static_cast<int>(a), ch = static_cast<int>(b);
  uint16_t status = kStatusMark;
  int data = kDataMark;
  uint32_t condition = kConditionMark;
  if (w.op == "open") {
    return vexatest::Nums({VX(lib, VX_ENC_Open)(unit)});
  } else if (w.op == "close") {
    return vexatest::Nums({VX(lib, VX_ENC_Close)(unit)});
  } else if (w.op == "cmd") {
    const uint32_t r = VX(lib, VX_ENC_PutCmd)(unit, ch, static_cast<int>(c), static_cast<int>(d), &status, &data);
    return vexatest::Nums({r, status, data});
  } else if (w.op == "timed") {
    const int64_t start = NowMs();
    const uint32_t r = VX(lib, VX_ENC_PutCmd)(unit, ch, static_cast<int>(c), static_cast<int>(d), &status, &data);
    return vexatest::Nums({r, status, data, NowMs() - start});
  } else if (w.op == "nullstatus") {
    return vexatest::Nums({VX(lib, VX_ENC_PutCmd)(unit, ch, 1, 0, nullptr, &data)});
  } else if (w.op == "nulldata") {
    return vexatest::Nums({VX(lib, VX_ENC_PutCmd)(unit, ch, 1, 0, &status, nullptr)});
  } else if (w.op == "cond") {
    const uint32_t r = VX(lib, VX_ENC_GetCondition)(unit, &condition);
    return vexatest::Nums({r, condition});
  } else if (w.op == "nullcond") {
    return vexatest::Nums({VX(lib, VX_ENC_GetCondition)(unit, nullptr), condition});
  } else if (w.op == "loop") {
    const auto put = VX(lib, VX_ENC_PutCmd);
    const int base = static_cast<int>(d);
    int wrong = 0;
    for (int i = 0; i < c; ++i) {
      const int value = base != 0 ? base + i : 0;
      const int first = base != 0 ? 0x02 : 0x03, second = base != 0 ? 0x01 : 0x05;
      for (int code : {first, second}) {
        status = kStatusMark;
        data = kDataMark;
        const uint32_t r = put(unit, ch, code, value, &status, &data);
        if (r != VX_OK || (status & 0xFF) != (code | 0x80) || data != value) ++wrong;
      }
    }
    return vexatest::Nums({wrong});
  }
  return "unknown request " + w.op;
}

VEXA_CHILD_BODY(EncApplication) { simtest::AnswerRequests(lib, io, &EncAnswer); }

class App : public simtest::RequestApp {
 public:
  explicit App(const vexatest::TempFolder& folder) : RequestApp(folder, "EncApplication") {}
};

class VexaEnc : public simtest::UnitLinkTest {
 protected:
  // The configuration (the unit ENC_1 on board 1 line 2), the unit's VexaSim.ini section body and
  // the log level, then the link on it (not running: the test steps it).
  void Start(const std::string& ids, const std::string& model, const std::string& sim, const std::string& logLevel = "",
             int timeOutTimes = 0) {
    OpenLink(simtest::VexaIni({"VX20Mst"}, {{"ENC_1", kBoard, kLine, ids, model}}, timeOutTimes), "[ENC_1]\n" + sim,
             logLevel);
  }
  void Set(const std::string& key, const std::string& value) { SetUnit("ENC_1", key, value); }
  void PokeStatus(int id, uint16_t word) { Poke(wire::kAreaStatus, id, word); }
  // The log lines of the encoder unit and its exports, after the date and time.
  std::vector<std::string> EncLog() { return UnitLog("ENC("); }
};

// ---- Channel layout and words on the link ----

TEST_F(VexaEnc, EncaWithSevenIdsHasTwoChannelsAndLeavesTheSeventhIdOut) {
  Start("1,2,3,4,5,6,7", "ENCA", "Counter1=0x12345678\nCounter2=-5\n", "FFFFFF0FH");
  App app(m_folder);
  EXPECT_EQ(app.Ask("open 1", m_link.get()), "0");
  EXPECT_EQ(app.Ask("cmd 1 1 1 0", m_link.get()), "0 129 305419896");
  EXPECT_EQ(app.Ask("cmd 1 2 1 0", m_link.get()), "0 129 -5");
  EXPECT_EQ(app.Ask("cmd 1 3 1 0", m_link.get()), "3 48879 -777") << "no third channel";
  EXPECT_EQ(app.Ask("cmd 1 0 1 0", m_link.get()), "3 48879 -777");
  EXPECT_EQ(app.Ask("cmd 1 -2147483648 1 0", m_link.get()), "3 48879 -777");
  EXPECT_EQ(OutWord(7), 0) << "the seventh ID is not written";
  // Status bit n on ID n: the condition takes IDs 1..6 only. No cycle runs, so the words stay.
  for (int id = 1; id <= 7; ++id) PokeStatus(id, static_cast<uint16_t>(1u << id));
  EXPECT_EQ(app.Ask("cond 1", nullptr), "0 126");
  EXPECT_EQ(app.Ask("close 1", m_link.get()), "0");
  EXPECT_TRUE(vexatest::Contains(EncLog(), "++     ENC(1): CheckInfo: MaxChan(2)-ChanAddr(3)"));
}

TEST_F(VexaEnc, ChannelLayoutOfEachModelDecidesWhetherTheUnitOpens) {
  struct Case {
    const char* ids;
    const char* model;
    const char* open;
    const char* checkInfo;  // "" when CheckInfo does not get that far
  };
  const Case cases[] = {
      {"5", "ENC", "9", "++     ENC(1): CheckInfo: MaxChan(0)-ChanAddr(2)"},
      {"5,6", "ENCA", "9", "++     ENC(1): CheckInfo: MaxChan(0)-ChanAddr(3)"},
      {"5,6,7", "ENC", "0", "++     ENC(1): CheckInfo: MaxChan(1)-ChanAddr(2)"},
      {"5,6", "enc", "0", "++     ENC(1): CheckInfo: MaxChan(1)-ChanAddr(2)"},
      {"5,6,7", "DIO", "0", "++     ENC(1): CheckInfo: MaxChan(1)-ChanAddr(3)"},  // the default, ENCA
      {"5,64", "ENC", "9", ""},
  };
  Start("5", "ENC", "", "FFFFFF0FH");
  for (const Case& c : cases) {
    m_folder.Write("Vexa.ini", simtest::VexaIni({"VX20Mst"}, {{"ENC_1", kBoard, kLine, c.ids, c.model}}));
    std::remove(m_folder.file("VexaLog_0000.log").c_str());
    {
      App app(m_folder);
      EXPECT_EQ(app.Ask("open 1", nullptr), c.open) << c.ids << " " << c.model;
      app.Ask("close 1", nullptr);
    }
    const std::vector<std::string> log = EncLog();
    if (*c.checkInfo != '\0') {
      EXPECT_TRUE(vexatest::Contains(log, c.checkInfo)) << c.ids << " " << c.model;
    }
    // The semaphores of an open unit, one per channel, and none of a unit that did not open.
    const bool opened = std::string(c.open) == "0";
    EXPECT_EQ(vexatest::Contains(log, "++     ENC(1): CreateSemaphore: OK: Ch(1)-Name(ENC(1)Smph00)"), opened);
    EXPECT_EQ(vexatest::Contains(log, "++     ENC(1): DestroySemaphore: Ch(1)"), opened);
  }
}

TEST_F(VexaEnc, CommandAndParameterWordsAsTheUnitGetsThem) {
  Start("1,2,3,4,5", "ENCA", "Counter=0x1234\n");  // a second channel on 4,5 is not there
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  // Preset to -2: parameter 0xFFFF (high), 0xFFFE (low); the counter shows it.
  EXPECT_EQ(app.Ask("cmd 1 1 2 -2", m_link.get()), "0 130 -2");
  EXPECT_EQ(OutWord(1), 0x0002);
  EXPECT_EQ(OutWord(2), 0xFFFF);
  EXPECT_EQ(OutWord(3), 0xFFFE);
  // Bits 8..15 of the command are not sent: 0x105 goes out as 0x05 (read rate), answered 0x85.
  EXPECT_EQ(app.Ask("cmd 1 1 0x105 0x12345", m_link.get()), "0 133 0");
  EXPECT_EQ(OutWord(1), 0x0005);
  EXPECT_EQ(OutWord(2), 0x0001);
  EXPECT_EQ(OutWord(3), 0x2345);
  EXPECT_EQ(OutWord(4), 0) << "IDs beyond the last whole channel stay untouched";
  // A code the unit does not know: acknowledged all the same, with bit 8 set in the status.
  EXPECT_EQ(app.Ask("cmd 1 1 0x7F 0", m_link.get()), "0 511 0");
  EXPECT_EQ(app.Ask("nullstatus 1 1", m_link.get()), "3");
  EXPECT_EQ(app.Ask("nulldata 1 1", m_link.get()), "3");
  EXPECT_EQ(OutWord(1), 0x007F) << "a call refused for a null pointer sends nothing";
  EXPECT_EQ(app.Ask("nullcond 1", nullptr), "3 57005");
}

TEST_F(VexaEnc, SixteenBitDataAreSigned) {
  Start("3,4", "ENC", "Counter=0xFFFE\n");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  EXPECT_EQ(app.Ask("cmd 1 1 1 0", m_link.get()), "0 129 -2");
  // Preset 0x12345: only the low 16 bits go out, and come back as they are.
  EXPECT_EQ(app.Ask("cmd 1 1 2 0x12345", m_link.get()), "0 130 9029");
  EXPECT_EQ(OutWord(4), 0x2345);
  EXPECT_EQ(app.Ask("cmd 1 1 2 0x8000", m_link.get()), "0 130 9029") << "the same code again: not taken";
  EXPECT_EQ(app.Ask("cmd 1 1 4 0", m_link.get()), "0 132 0");
  EXPECT_EQ(app.Ask("cmd 1 1 2 0x8000", m_link.get()), "0 130 -32768");
  EXPECT_EQ(app.Ask("cmd 1 2 1 0", m_link.get()), "3 48879 -777");
}

// The unit takes a command when the code in bits 0..7 changes, and its acknowledgement is the
// code with bit 7 set: the same code twice in a row is not a new command to the unit, and its
// echo is already there. libVexa answers such a call at once, with the status and data the unit
// shows, without a link cycle.
TEST_F(VexaEnc, SameCodeTwiceInARowIsAnsweredAtOnceByTheUnitsPresentState) {
  Start("1,2,3", "ENCA", "Counter=100\n");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  EXPECT_EQ(app.Ask("cmd 1 1 2 5", m_link.get()), "0 130 5");
  app.Send("cmd 1 1 2 7");
  EXPECT_EQ(app.Within(20000), "0 130 5") << "answered with no cycle run; the preset to 7 was not taken";
  EXPECT_EQ(OutWord(3), 7) << "the parameter went out all the same";
  // Bit 7 set in the code: the same echo (0x82) as the code without it.
  app.Send("cmd 1 1 0x82 9");
  EXPECT_EQ(app.Within(20000), "0 130 5");
  // The unit does take 0x82 (its code differs from 0x02) at its next cycle.
  m_link->RunCycles(1);
  EXPECT_EQ(app.Ask("cmd 1 1 1 0", m_link.get()), "0 129 9");
}

// ---- Replies that do not come ----

// A unit that never answers: 17 after a little more than TimeOutTimes x 200 ms (default 1),
// measured with the real clock, and the out-values are left as they were.
TEST_F(VexaEnc, SilentUnitTimesOutWithOutValuesUntouched) {
  Start("1,2,3", "ENCA", "Silent=on\n");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  const std::string answer = app.Ask("timed 1 1 1 0", m_link.get());
  unsigned long r = 0, status = 0, ms = 0;
  long data = 0;
  ASSERT_EQ(std::sscanf(answer.c_str(), "%lu %lu %ld %lu", &r, &status, &data, &ms), 4) << answer;
  EXPECT_EQ(r, 17u);
  EXPECT_EQ(status, kStatusMark);
  EXPECT_EQ(data, kDataMark);
  EXPECT_GE(ms, 200u);
  EXPECT_LT(ms, 10000u);
  EXPECT_EQ(OutWord(1), 0x0001) << "the command stays written";
}

TEST_F(VexaEnc, UnitThatAnswersLateIsWaitedForInLinkCycles) {
  Start("1,2", "ENC", "Delay=10\nCounter=77\n");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  int cycles = 0;
  EXPECT_EQ(app.Ask("cmd 1 1 1 0", m_link.get(), &cycles), "0 129 77");
  EXPECT_GE(cycles, 10);
}

// ---- Log ----

TEST_F(VexaEnc, OneCommandLogsEveryStepByteForByte) {
  Start("4,5,6", "ENCA", "Counter=-3\n", "FFFFFF1FH");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("cmd 1 1 0x101 -2", m_link.get()), "0 129 -3");
  ASSERT_EQ(app.Ask("cond 1", nullptr), "0 0");
  ASSERT_EQ(app.Ask("close 1", m_link.get()), "0");
  const std::vector<std::string> expected = {
      "**   ENC(1)--- VX_ENC_Open",
      "##    ENC(1)-ENCA: Board(1)-Line(2)-UseId(3): Id(4,5,6)",
      "++     ENC(1): CheckInfo: MaxChan(1)-ChanAddr(3)",
      "++     ENC(1): CreateSemaphore: OK: Ch(1)-Name(ENC(1)Smph00)",
      "##    ENC(1) VX_ENC_Open End: Ret(0h)",
      "++     ENC(1): PutCommand: Start: Ch(1)-Cmd(101h)-Para(fffffffeh)",
      "--      ENC(1): putCommand: Set Command: Ch(1)-Cmd(1h)-Para1(ffffh)-Para2(fffeh)",
      "--      ENC(1): waitReply: OK: Ch(1)-Cmd(1h)-Status(81h)",
      "--      ENC(1): waitData: OK: Ch(1)-Status(81h)-Data(-3)",
      "++     ENC(1): PutCommand: End: Ch(1)-Cmd(101h)-Para(fffffffeh)-Status(81h)-Data(-3): Ret(0h)",
      "**   ENC(1) VX_ENC_PutCmd: Ch(1)-Cmd(101h)-Para(-2)-Status(81h)-Data(-3): Ret(0h)",
      "**   ENC(1) VX_ENC_GetCondition: Condition(0h): Ret(0h)",
      "**   ENC(1)--- VX_ENC_Close",
      "++     ENC(1): DestroySemaphore: Ch(1)",
      "##    ENC(1) VX_ENC_Close End: Ret(0h)",
  };
  EXPECT_EQ(EncLog(), expected);
}

TEST_F(VexaEnc, TimeOutLogsTheFailedWaitAndTheUntouchedValues) {
  Start("4,5", "ENC", "Silent=on\n", "FFFFFF1FH");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("cmd 1 1 3 7", m_link.get()), "17 48879 -777");
  std::vector<std::string> log = EncLog();
  log.erase(log.begin(), log.begin() + 5);  // Open
  const std::vector<std::string> expected = {
      "++     ENC(1): PutCommand: Start: Ch(1)-Cmd(3h)-Para(7h)",
      "--      ENC(1): putCommand: Set Command: Ch(1)-Cmd(3h)-Para1(7h)",
      "--      ENC(1): waitReply: NG: Ch(1)-Cmd(3h)",
      "++     ENC(1): PutCommand: End: Ch(1)-Cmd(3h)-Para(7h)-Status(beefh)-Data(-777): Ret(11h)",
      "**   ENC(1) VX_ENC_PutCmd: Ch(1)-Cmd(3h)-Para(7)-Status(beefh)-Data(-777): Ret(11h)",
  };
  EXPECT_EQ(log, expected);
}

// ---- Processes and channels ----

// Two applications command the same channel, many times each: one presets the counter to its
// own numbers and reads them back, the other sets and reads the rate. The channel's semaphore
// keeps every command whole, so each caller gets the reply to its own command.
TEST_F(VexaEnc, TwoProcessesOnOneChannelEachGetTheirOwnReplies) {
  // The link runs in real time here: replies are waited for up to 5 s, so a loaded machine that
  // starves the simulator for a moment does not turn into a time-out.
  Start("1,2,3,4,5,6", "ENCA", "", "", 25);
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  App presets(m_folder), rates(m_folder);
  ASSERT_EQ(presets.Ask("open 1", nullptr), "0");
  ASSERT_EQ(rates.Ask("open 1", nullptr), "0");
  presets.Send("loop 1 1 150 1000");
  rates.Send("loop 1 1 150 0");
  EXPECT_EQ(presets.Within(60000), "0");
  EXPECT_EQ(rates.Within(60000), "0");
  m_link->Stop();
}

// A command holds its channel's semaphore, named after the unit and the channel: while another
// process holds channel 1's, a command on channel 1 waits and one on channel 2 goes through.
TEST_F(VexaEnc, ChannelSemaphoreHoldsItsChannelOnly) {
  Start("1,2,3,4,5,6", "ENCA", "Counter=42\n");
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  App first(m_folder), second(m_folder);
  ASSERT_EQ(first.Ask("open 1", nullptr), "0");
  ASSERT_EQ(second.Ask("open 1", nullptr), "0");
  SmphCtrl held;
  ASSERT_TRUE(held.Create("ENC(1)Smph00"));
  ASSERT_EQ(held.Lock(0), 0u);
  first.Send("cmd 1 1 1 0");
  EXPECT_EQ(second.Ask("cmd 1 2 1 0", nullptr), "0 129 42");
  EXPECT_EQ(first.Within(300), "") << "channel 1 waits for its semaphore";
  held.Unlock();
  EXPECT_EQ(first.Within(20000), "0 129 42");
  m_link->Stop();
}

}  // namespace
