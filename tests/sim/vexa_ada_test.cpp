// The analog units through libVexa's VX_ADA_ and VX_ADAC_ exports against the link simulator.
// An application child loads libVexa and runs one export per request; while it waits for an
// answer the test steps the link one cycle at a time, so the unit answers only when the test
// lets it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sim/link.h"
#include "support/smphctrl.h"
#include "tests/sim/kill_storm.h"
#include "tests/sim/request_app.h"
#include "tests/sim/sim_test_util.h"
#include "tests/sim/unit_link_fixture.h"
#include "tests/vexa/vexa_child.h"

namespace {

using simtest::NowMs;
constexpr int kBoard = simtest::kUnitBoard;
constexpr int kLine = simtest::kUnitLine;
// What the out-values hold before a call: shows whether the call wrote them.
constexpr int kMark = 0xBEEF;

// The application: libVexa in a child that runs one request per line and answers each with the
// export's result and its out-values (as the call left them; kMark when not written):
//   open U | close U | aopen U | aclose U          -> r
//   in U CH | infull U CH | ino U CH | inofull U CH -> r value
//   out U CH V | outfull U CH V                     -> r
//   setfilter U CH F M S                            -> r
//   getfilter U CH                                  -> r filter maxmin sample
//   inrange U CH | outrange U CH | version U        -> r value
//   cmd U CH CMD PARA                               -> r retData
//   timed U CH CMD PARA                             -> r retData milliseconds
//   cond U | acond U                                -> r condition
//   null U                                          -> r of every ADA export given a null pointer
//   ain U CH | aout U CH V | afilter U CH F         -> r [value]
//   atimed U CH                                     -> r value milliseconds (VX_ADAC_InValue)
//   filterloop U CH N | queryloop U CH N            -> wrong answers among N pairs of commands
//   querystorm U CH MS                              -> pairs wrong: queryloop for MS milliseconds
//   setloop U CH N BASE                             -> wrong replies among N set-filter commands
//   adacloop U N                                    -> wrong answers among N selects of inputs 2 and 4
std::string AdaAnswer(void* lib, const std::string& request) {
  const simtest::RequestWords words = simtest::Split(request);
  const long a = words.n[0], b = words.n[1], c = words.n[2], d = words.n[3], e = words.n[4];
  const int unit = static_cast<int>(a), ch = static_cast<int>(b);
  int v1 = kMark, v2 = kMark, v3 = kMark;
  uint16_t w = kMark;
  uint32_t condition = kMark;
  if (words.op == "open") {
    return vexatest::Nums({VX(lib, VX_ADA_Open)(unit)});
  } else if (words.op == "close") {
    return vexatest::Nums({VX(lib, VX_ADA_Close)(unit)});
  } else if (words.op == "aopen") {
    return vexatest::Nums({VX(lib, VX_ADAC_Open)(unit)});
  } else if (words.op == "aclose") {
    return vexatest::Nums({VX(lib, VX_ADAC_Close)(unit)});
  } else if (words.op == "in") {
    return vexatest::Nums({VX(lib, VX_ADA_InValue)(unit, ch, &v1), v1});
  } else if (words.op == "infull") {
    return vexatest::Nums({VX(lib, VX_ADA_InValueFull)(unit, ch, &w), w});
  } else if (words.op == "ino") {
    return vexatest::Nums({VX(lib, VX_ADA_InOValue)(unit, ch, &v1), v1});
  } else if (words.op == "inofull") {
    return vexatest::Nums({VX(lib, VX_ADA_InOValueFull)(unit, ch, &w), w});
  } else if (words.op == "out") {
    return vexatest::Nums({VX(lib, VX_ADA_OutValue)(unit, ch, static_cast<int>(c))});
  } else if (words.op == "outfull") {
    return vexatest::Nums({VX(lib, VX_ADA_OutValueFull)(unit, ch, static_cast<int>(c))});
  } else if (words.op == "setfilter") {
    return (vexatest::Nums(
        {VX(lib, VX_ADA_SetFilter)(unit, ch, static_cast<int>(c), static_cast<int>(d), static_cast<int>(e))}));
  } else if (words.op == "getfilter") {
    return vexatest::Nums({VX(lib, VX_ADA_GetFilter)(unit, ch, &v1, &v2, &v3), v1, v2, v3});
  } else if (words.op == "inrange") {
    return vexatest::Nums({VX(lib, VX_ADA_GetInRange)(unit, ch, &v1), v1});
  } else if (words.op == "outrange") {
    return vexatest::Nums({VX(lib, VX_ADA_GetOutRange)(unit, ch, &v1), v1});
  } else if (words.op == "version") {
    return vexatest::Nums({VX(lib, VX_ADA_GetVersion)(unit, &v1), v1});
  } else if (words.op == "cmd") {
    return vexatest::Nums({VX(lib, VX_ADA_PutCmd)(unit, ch, static_cast<int>(c), static_cast<int>(d), &w), w});
  } else if (words.op == "timed") {
    const int64_t start = NowMs();
    const uint32_t r = VX(lib, VX_ADA_PutCmd)(unit, ch, static_cast<int>(c), static_cast<int>(d), &w);
    return vexatest::Nums({r, w, NowMs() - start});
  } else if (words.op == "cond") {
    return vexatest::Nums({VX(lib, VX_ADA_GetCondition)(unit, &condition), condition});
  } else if (words.op == "acond") {
    return vexatest::Nums({VX(lib, VX_ADAC_GetCondition)(unit, &condition), condition});
  } else if (words.op == "null") {
    return (vexatest::Nums(
        {VX(lib, VX_ADA_InValue)(unit, 1, nullptr), VX(lib, VX_ADA_InValueFull)(unit, 1, nullptr),
         VX(lib, VX_ADA_InOValue)(unit, 1, nullptr), VX(lib, VX_ADA_InOValueFull)(unit, 1, nullptr),
         VX(lib, VX_ADA_GetFilter)(unit, 1, &v1, nullptr, &v3), VX(lib, VX_ADA_GetInRange)(unit, 1, nullptr),
         VX(lib, VX_ADA_GetOutRange)(unit, 1, nullptr), VX(lib, VX_ADA_GetVersion)(unit, nullptr),
         VX(lib, VX_ADA_PutCmd)(unit, 1, 0x4000, 0, nullptr), VX(lib, VX_ADA_GetCondition)(unit, nullptr),
         VX(lib, VX_ADAC_InValue)(unit, 1, nullptr), VX(lib, VX_ADAC_GetCondition)(unit, nullptr)}));
  } else if (words.op == "ain") {
    return vexatest::Nums({VX(lib, VX_ADAC_InValue)(unit, ch, &v1), v1});
  } else if (words.op == "aout") {
    return vexatest::Nums({VX(lib, VX_ADAC_OutValue)(unit, ch, static_cast<int>(c))});
  } else if (words.op == "afilter") {
    return vexatest::Nums({VX(lib, VX_ADAC_SetFilter)(unit, ch, static_cast<int>(c))});
  } else if (words.op == "atimed") {
    const int64_t start = NowMs();
    const uint32_t r = VX(lib, VX_ADAC_InValue)(unit, ch, &v1);
    return vexatest::Nums({r, v1, NowMs() - start});
  } else if (words.op == "filterloop") {
    // Sets the filter to its own values and reads each back: nobody else sets it.
    int wrong = 0;
    for (int i = 0; i < c; ++i) {
      const int filter = (i % 8) << 5, sample = i % 16;
      if (VX(lib, VX_ADA_SetFilter)(unit, ch, filter, 0, sample) != VX_OK) ++wrong;
      v1 = v2 = v3 = kMark;
      if (VX(lib, VX_ADA_GetFilter)(unit, ch, &v1, &v2, &v3) != VX_OK || v1 != filter || v2 != 0 || v3 != sample)
        ++wrong;
    }
    return vexatest::Nums({wrong});
  } else if (words.op == "queryloop") {
    // Output range and version: their replies are fixed and differ from every filter reply.
    int wrong = 0;
    for (int i = 0; i < c; ++i) {
      v1 = v2 = kMark;
      if (VX(lib, VX_ADA_GetOutRange)(unit, ch, &v1) != VX_OK || v1 != 0x500) ++wrong;
      if (VX(lib, VX_ADA_GetVersion)(unit, &v2) != VX_OK || v2 != 0xE123) ++wrong;
    }
    return vexatest::Nums({wrong});
  } else if (words.op == "querystorm") {
    // queryloop for MS milliseconds: "pairs wrong".
    int wrong = 0, pairs = 0;
    for (const int64_t end = NowMs() + c; pairs == 0 || NowMs() < end; ++pairs) {
      v1 = v2 = kMark;
      if (VX(lib, VX_ADA_GetOutRange)(unit, ch, &v1) != VX_OK || v1 != 0x500) ++wrong;
      if (VX(lib, VX_ADA_GetVersion)(unit, &v2) != VX_OK || v2 != 0xE123) ++wrong;
    }
    return vexatest::Nums({pairs, wrong});
  } else if (words.op == "setloop") {
    // Set-filter commands through PutCmd: each reply carries the command's own parameter.
    int wrong = 0;
    for (int i = 0; i < c; ++i) {
      const int para = static_cast<int>(d) + i % 16;
      w = kMark;
      if (VX(lib, VX_ADA_PutCmd)(unit, ch, 0x8000, para, &w) != VX_OK || w != (0x8000 | para)) ++wrong;
    }
    return vexatest::Nums({wrong});
  } else if (words.op == "adacloop") {
    int wrong = 0;
    for (int i = 0; i < b; ++i) {
      v1 = v2 = kMark;
      if (VX(lib, VX_ADAC_InValue)(unit, 2, &v1) != VX_OK || v1 != 0x222) ++wrong;
      if (VX(lib, VX_ADAC_InValue)(unit, 4, &v2) != VX_OK || v2 != 0x444) ++wrong;
    }
    return vexatest::Nums({wrong});
  }
  return "unknown request " + words.op;
}

VEXA_CHILD_BODY(AdaApplication) { simtest::AnswerRequests(lib, io, &AdaAnswer); }

class App : public simtest::RequestApp {
 public:
  explicit App(const vexatest::TempFolder& folder) : RequestApp(folder, "AdaApplication") {}
};

class VexaAda : public simtest::UnitLinkTest {
 protected:
  // The configuration (ADA_1 on IDs `ids` and ADAC_1 on ID 8, board 1 line 2), the VexaSim.ini
  // body and the log level, then the link on it (not running: the test steps it).
  void Start(const std::string& ids, const std::string& sim, const std::string& logLevel = "", int timeOutTimes = 0) {
    OpenLink(
        simtest::VexaIni({"VX20Mst"}, {{"ADA_1", kBoard, kLine, ids}, {"ADAC_1", kBoard, kLine, "8"}}, timeOutTimes),
        sim, logLevel);
  }

  // Asks while stepping the link, and records the output word of `id` around every cycle, each
  // change once: the words the request put on the link, in order. A command word stays until its
  // reply came, so the cycle that answers it sees it and so does the look right after.
  std::string AskWatching(App& app, const std::string& request, int id, std::vector<uint16_t>* words) {
    const auto look = [&] {
      const uint16_t w = OutWord(id);
      if (words->empty() || words->back() != w) words->push_back(w);
    };
    look();
    app.Send(request);
    for (int n = 0; n < 60000; ++n) {
      look();
      m_link->RunCycles(1);
      look();
      const std::string answer = app.Within(1);
      if (!answer.empty()) {
        look();
        return answer;
      }
    }
    return "no answer";
  }
};

// ---- ADA: plain words ----

TEST_F(VexaAda, OutputValuesAreClampedOrWrittenWholeAndReadBack) {
  Start("3,4,5", "[ADA_1]\nInput=0x7FF\n");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  struct Case {
    const char* request;
    uint16_t word;  // the output word of channel 1 (ID 3) after it
  };
  const Case cases[] = {
      {"out 1 1 5000", 0x0FFF},   {"out 1 1 -3", 0x0000},          {"out 1 1 0x123", 0x0123},
      {"out 1 1 -2147483648", 0}, {"outfull 1 1 0x1FFFF", 0xFFFF}, {"outfull 1 1 0xA123", 0xA123},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app.Ask(c.request, nullptr), "0") << c.request;
    EXPECT_EQ(OutWord(3), c.word) << c.request;
    EXPECT_EQ(app.Ask("inofull 1 1", nullptr), vexatest::Nums({0, c.word})) << c.request;
    EXPECT_EQ(app.Ask("ino 1 1", nullptr), vexatest::Nums({0, c.word & 0x0FFF})) << c.request;
  }
  EXPECT_EQ(app.Ask("outfull 1 1 0x0456", nullptr), "0");
  // Inputs: the 12-bit value of a word that has bits 12..15 set too, and the whole word.
  Poke(wire::kAreaInput, 4, 0xA123);
  EXPECT_EQ(app.Ask("in 1 2", nullptr), "0 291");
  EXPECT_EQ(app.Ask("infull 1 2", nullptr), "0 41251");
  m_link->RunCycles(1);
  EXPECT_EQ(app.Ask("in 1 3", nullptr), "0 2047") << "the unit's input";
}

TEST_F(VexaAda, ChannelsAreTheIdsAndTheConditionOrsTheirStatusWords) {
  Start("3,4,5", "");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  for (const char* request : {"in 1 4", "in 1 0", "in 1 -2147483648", "infull 1 4", "ino 1 4", "inofull 1 4",
                              "out 1 4 1", "outfull 1 0 1", "setfilter 1 4 0 0 0", "cmd 1 4 0x4000 0"}) {
    const std::string answer = app.Ask(request, nullptr);
    EXPECT_TRUE(answer == "3" || answer == "3 48879") << request << ": " << answer;
  }
  EXPECT_EQ(app.Ask("getfilter 1 4", nullptr), "3 48879 48879 48879");
  EXPECT_EQ(app.Ask("inrange 1 0", nullptr), "3 48879");
  EXPECT_EQ(app.Ask("cmd 1 4 0x4000 0", nullptr), "3 48879");
  for (int id : {2, 3, 4, 5, 6}) EXPECT_EQ(OutWord(id), 0) << "nothing written for a refused channel";
  // Status bit n on ID n; IDs 2 and 6 are not the unit's. No cycle runs, so the words stay.
  for (int id = 2; id <= 6; ++id) Poke(wire::kAreaStatus, id, static_cast<uint16_t>(1u << id));
  EXPECT_EQ(app.Ask("cond 1", nullptr), "0 56");
  EXPECT_EQ(app.Ask("null 1", nullptr), "3 3 3 3 3 3 3 3 3 3 2 2") << "ADAC_1 is not open";
}

// ---- ADA: commands ----

TEST_F(VexaAda, CommandsGoOutWithTheirParameterAndRestoreTheDataWord) {
  Start("3,4", "[ADA_1]\nVersion=0x0123\nInRange2=3\nOutRange2=5\nFilter2=0x35\nInput2=0x456\n");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("outfull 1 2 0x0ABC", nullptr), "0");
  std::vector<uint16_t> words;
  // SetFilter(1, 0xFF, 0xFF, 20): parameter 0xE0 | 0x10 | 4 with code 0x8000.
  EXPECT_EQ(AskWatching(app, "setfilter 1 2 0xFF 0xFF 20", 4, &words), "0");
  EXPECT_EQ(words, (std::vector<uint16_t>{0x0ABC, 0x80F4, 0x0ABC}));
  words.clear();
  EXPECT_EQ(AskWatching(app, "getfilter 1 2", 4, &words), "0 224 16 4");
  EXPECT_EQ(words, (std::vector<uint16_t>{0x0ABC, 0x4000, 0x0ABC}));
  EXPECT_EQ(app.Ask("inrange 1 2", m_link.get()), "0 768");
  EXPECT_EQ(app.Ask("outrange 1 2", m_link.get()), "0 1280");
  words.clear();
  EXPECT_EQ(AskWatching(app, "version 1", 3, &words), "0 57635") << "0xE123, on channel 1";
  EXPECT_EQ(words, (std::vector<uint16_t>{0x0000, 0xE000, 0x0000}));
  // PutCmd: the parameter's low 12 bits go out; the reply word comes back whole.
  EXPECT_EQ(app.Ask("cmd 1 2 0x8000 0xF035", m_link.get()), "0 32821") << "0x8035";
  EXPECT_EQ(app.Ask("cmd 1 2 0x2000 0", m_link.get()), "0 8192") << "acknowledged without reply bits";
  EXPECT_EQ(OutWord(4), 0x0ABC);
  m_link->RunCycles(1);
  EXPECT_EQ(app.Ask("in 1 2", nullptr), "0 1110") << "back in data mode: the input again";
}

// A unit that answers but then stays in command mode: the reply is stored (PutCmd's retData shows
// it), the data word restored, and the call gives 17 after the wait for data mode; the settings
// calls leave their out-values as they were.
TEST_F(VexaAda, UnitThatAnswersButStaysInCommandModeGives17WithTheReplyStored) {
  Start("3", "[ADA_1]\nStuck=on\nFilter=0x52\n");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("out 1 1 0x321", nullptr), "0");
  EXPECT_EQ(app.Ask("cmd 1 1 0x4000 0", m_link.get()), "17 16466") << "0x4052";
  EXPECT_EQ(OutWord(3), 0x0321);
  EXPECT_EQ(app.Ask("getfilter 1 1", m_link.get()), "17 48879 48879 48879");
  EXPECT_EQ(OutWord(3), 0x0321);
}

// A unit that never answers: 17 after a little more than TimeOutTimes x 200 ms (default 1),
// measured with the real clock; the data word is restored and retData left as it was.
TEST_F(VexaAda, SilentUnitTimesOutRestoresTheDataWordAndLeavesOutValues) {
  Start("3", "[ADA_1]\nSilent=on\n");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("out 1 1 0x765", nullptr), "0");
  const std::string answer = app.Ask("timed 1 1 0x6000 0", m_link.get());
  unsigned long r = 0, reply = 0, ms = 0;
  ASSERT_EQ(std::sscanf(answer.c_str(), "%lu %lu %lu", &r, &reply, &ms), 3) << answer;
  EXPECT_EQ(r, 17u);
  EXPECT_EQ(reply, static_cast<unsigned long>(kMark));
  EXPECT_GE(ms, 200u);
  EXPECT_LT(ms, 10000u);
  EXPECT_EQ(OutWord(3), 0x0765);
  EXPECT_EQ(app.Ask("version 1", m_link.get()), "17 48879");
  EXPECT_EQ(app.Ask("outrange 1 1", m_link.get()), "17 48879");
  // A code with bits outside 13..15 is never answered either.
  EXPECT_EQ(app.Ask("cmd 1 1 0x4001 0", m_link.get()), "17 48879");
}

TEST_F(VexaAda, OneCommandLogsEveryStepByteForByte) {
  Start("4,5", "[ADA_1]\nVersion=0x0123\nInput1=0x42\n", "FFFFFF1FH");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("out 1 1 0xABC", nullptr), "0");
  ASSERT_EQ(app.Ask("version 1", m_link.get()), "0 57635");
  ASSERT_EQ(app.Ask("cond 1", nullptr), "0 0");
  ASSERT_EQ(app.Ask("close 1", m_link.get()), "0");
  const std::vector<std::string> expected = {
      "**   ADA(1)--- VX_ADA_Open",
      "##    ADA(1)-ADA: Board(1)-Line(2)-UseId(2): Id(4,5)",
      "++     ADA(1): CheckInfo: MaxChan(2)",
      "++     ADA(1): CreateSemaphore: OK: Ch(1)-Name(ADA(1)Smph00)",
      "++     ADA(1): CreateSemaphore: OK: Ch(2)-Name(ADA(1)Smph01)",
      "##    ADA(1) VX_ADA_Open End: Ret(0h)",
      "**   ADA(1) VX_ADA_OutValue: Ch(1)-OutValue(abch): Ret(0h)",
      "++     ADA(1): PutCommand: Start: Ch(1)-Cmd(e000h)-Para(0h)",
      "--      ADA(1): PutCommand: Keep Current Data: Ch(1)-Data(abch)",
      "--      ADA(1): PutCommand: Set Command: Ch(1)-Cmd(e000h)",
      "--      ADA(1): WaitReply: OK: Ch(1)-Cmd(57344)-pRet(e123h)",
      "--      ADA(1): PutCommand: Restore Current Data: Ch(1)-Data(abch)",
      "--      ADA(1): WaitReply: OK: Ch(1)-Cmd(0)-pRet(42h)",
      "++     ADA(1): PutCommand: End: Ch(1)-Cmd(e000h)-Para(0h)-pRet(e123h)",
      "**   ADA(1) VX_ADA_GetVersion: Ch(1)-Version(e123h): Ret(0h)",
      "**   ADA(1) VX_ADA_GetCondition: Condition(0h): Ret(0h)",
      "**   ADA(1)--- VX_ADA_Close",
      "--      ADA(1): DestroySemaphore: Ch(1)",
      "--      ADA(1): DestroySemaphore: Ch(2)",
      "##    ADA(1) VX_ADA_Close End: Ret(0h)",
  };
  EXPECT_EQ(UnitLog("ADA("), expected);
}

TEST_F(VexaAda, TimeOutLogsTheFailedWaitTheRestoreAndTheUntouchedReply) {
  Start("4", "[ADA_1]\nSilent=on\n", "FFFFFF1FH");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("cmd 1 1 0x8000 0x1F5", m_link.get()), "17 48879");
  std::vector<std::string> log = UnitLog("ADA(");
  log.erase(log.begin(), log.begin() + 5);  // Open
  const std::vector<std::string> expected = {
      "++     ADA(1): PutCommand: Start: Ch(1)-Cmd(8000h)-Para(1f5h)",
      "--      ADA(1): PutCommand: Keep Current Data: Ch(1)-Data(0h)",
      "--      ADA(1): PutCommand: Set Command: Ch(1)-Cmd(81f5h)",
      "--      ADA(1): WaitReply: NG: Ch(1)-Cmd(32768)",
      "--      ADA(1): PutCommand: Restore Current Data: Ch(1)-Data(0h)",
      "++     ADA(1): PutCommand: End: Ch(1)-Cmd(8000h)-Para(1f5h)-pRet(beefh)",
      "**   ADA(1) VX_ADA_PutCmd: Ch(1)-Cmd(8000h)-Para(1f5h)-RetData(beefh): Ret(11h)",
  };
  EXPECT_EQ(log, expected);
}

// ---- ADA: processes and channels ----

// Two applications command the same channel at once, many times each: one sets the filter to its
// own values and reads each back, the other reads the output range and the version. Each command
// holds the channel until the unit is back in data mode, so every caller gets the reply to its own
// command and the data word is back at the end.
TEST_F(VexaAda, TwoProcessesOnOneChannelEachGetTheirOwnReplies) {
  // The link runs in real time: replies are waited for up to 5 s on a loaded machine.
  Start("3,4", "[ADA_1]\nVersion=0x0123\nOutRange=5\n", "", 25);
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  App filters(m_folder), queries(m_folder);
  ASSERT_EQ(filters.Ask("open 1", nullptr), "0");
  ASSERT_EQ(queries.Ask("open 1", nullptr), "0");
  ASSERT_EQ(filters.Ask("out 1 1 0x5A5", nullptr), "0");
  filters.Send("filterloop 1 1 100");
  queries.Send("queryloop 1 1 100");
  EXPECT_EQ(filters.Within(60000), "0");
  EXPECT_EQ(queries.Within(60000), "0");
  // The same code from both, each reply holding its own parameter: a command that took the reply
  // still in the input word from the other's command would show here.
  filters.Send("setloop 1 1 100 0x10");
  queries.Send("setloop 1 1 100 0x80");
  EXPECT_EQ(filters.Within(60000), "0");
  EXPECT_EQ(queries.Within(60000), "0");
  m_link->Stop();
  EXPECT_EQ(OutWord(3), 0x05A5) << "every restore landed";
}

// Victims killed inside their commands on channel 1 (after the command word, before the
// restore, or waiting for data mode) beside a survivor on the same channel: the survivor loses
// nothing but the wait, and the data word the victims kept is back on the link.
TEST_F(VexaAda, KillStormInsideCommandsCostsTheSurvivorNothingButTheWait) {
  // The link runs in real time: replies are waited for up to 5 s on a loaded machine.
  Start("3,4", "[ADA_1]\nVersion=0x0123\nOutRange=5\n", "", 25);
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  App survivor(m_folder);
  ASSERT_EQ(survivor.Ask("open 1", nullptr), "0");
  ASSERT_EQ(survivor.Ask("out 1 1 0x5A5", nullptr), "0");
  const simtest::KillStormOptions storm;
  survivor.Send("querystorm 1 1 " + std::to_string(storm.seconds * 1000));
  const int kills = simtest::RunKillStorm<App>(storm, [&] {
    auto victim = std::make_unique<App>(m_folder);
    victim->Send("open 1");
    victim->Send("queryloop 1 1 100000");
    return victim;
  });
  EXPECT_GT(kills, 5);
  const std::string answer = survivor.Within(60000);
  EXPECT_EQ(answer.substr(answer.find(' ')), " 0") << "pairs wrong: " << answer;
  App fresh(m_folder);
  ASSERT_EQ(fresh.Ask("open 1", nullptr), "0");
  EXPECT_EQ(fresh.Ask("queryloop 1 1 20", nullptr), "0");
  m_link->Stop();
  EXPECT_EQ(OutWord(3), 0x05A5) << "the kept data word is back";
}

// A command holds its channel's semaphore, named after the unit and the channel: while another
// process holds channel 1's, a command and a write on channel 1 wait, reads of channel 1 and a
// command on channel 2 go through.
TEST_F(VexaAda, ChannelSemaphoreHoldsItsChannelOnly) {
  // The link runs in real time: replies are waited for up to 5 s on a loaded machine.
  Start("3,4", "[ADA_1]\nOutRange=7\nInput=0x99\n", "", 25);
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  App first(m_folder), second(m_folder);
  ASSERT_EQ(first.Ask("open 1", nullptr), "0");
  ASSERT_EQ(second.Ask("open 1", nullptr), "0");
  SmphCtrl held;
  ASSERT_TRUE(held.Create("ADA(1)Smph00"));
  ASSERT_EQ(held.Lock(0), 0u);
  first.Send("outrange 1 1");
  EXPECT_EQ(second.Ask("outrange 1 2", nullptr), "0 1792");
  EXPECT_EQ(second.Ask("in 1 1", nullptr), "0 153") << "reads take no lock";
  second.Send("out 1 1 0x100");
  EXPECT_EQ(first.Within(300), "") << "channel 1 waits for its semaphore";
  EXPECT_EQ(second.Within(0), "") << "so does a write on channel 1";
  held.Unlock();
  EXPECT_EQ(first.Within(20000), "0 1792");
  EXPECT_EQ(second.Within(20000), "0");
  m_link->Stop();
}

// ---- ADAC ----

TEST_F(VexaAda, AdacSelectsInputsWithTheFilterOfThisProcessAndWritesOutputs) {
  Start("3", "[ADAC_1]\nInput1=0x111\nInput2=0x222\nInput3=0x333\nInput4=0x444\n");
  App app(m_folder), other(m_folder);
  ASSERT_EQ(app.Ask("aopen 1", m_link.get()), "0");
  ASSERT_EQ(other.Ask("aopen 1", m_link.get()), "0");
  std::vector<uint16_t> words;
  EXPECT_EQ(AskWatching(app, "ain 1 2", 8, &words), "0 546");
  EXPECT_EQ(words, (std::vector<uint16_t>{0x0000, 0x1000}));
  // The filter of input 3: selected once at once, then with every read of input 3 here.
  words.clear();
  EXPECT_EQ(AskWatching(app, "afilter 1 3 1", 8, &words), "0");
  EXPECT_EQ(words, (std::vector<uint16_t>{0x1000, 0x6000}));
  EXPECT_EQ(app.Ask("ain 1 1", m_link.get()), "0 273");
  words.clear();
  EXPECT_EQ(AskWatching(app, "ain 1 3", 8, &words), "0 819");
  EXPECT_EQ(words, (std::vector<uint16_t>{0x0000, 0x6000})) << "select 0x6000, answered by bits 12..14 = 110";
  EXPECT_EQ(other.Ask("ain 1 3", m_link.get()), "0 819");
  EXPECT_EQ(OutWord(8), 0x2000) << "the filter choice is the other process's own";
  EXPECT_EQ(app.Ask("afilter 1 3 2", m_link.get()), "0") << "any value but 1 is off";
  EXPECT_EQ(OutWord(8), 0x2000);
  // Output 2: value << 4 | 1 << 3, answered by bit 1.
  words.clear();
  EXPECT_EQ(AskWatching(app, "aout 1 2 0x123", 8, &words), "0");
  EXPECT_EQ(words, (std::vector<uint16_t>{0x2000, 0x1238}));
  EXPECT_EQ(app.Ask("aout 1 1 0x10FFF", m_link.get()), "0");
  EXPECT_EQ(OutWord(8), 0xFFF0) << "the value's low 12 bits";
  // Out of range: nothing written.
  for (const char* request : {"ain 1 5", "ain 1 0", "afilter 1 5 1", "aout 1 3 1", "aout 1 0 1"})
    EXPECT_EQ(app.Ask(request, nullptr).substr(0, 1), "3") << request;
  EXPECT_EQ(OutWord(8), 0xFFF0);
  Poke(wire::kAreaStatus, 8, 0x8004);
  EXPECT_EQ(app.Ask("acond 1", nullptr), "0 32772");
  EXPECT_EQ(app.Ask("ain 2 1", nullptr), "2 48879");
}

// After an output write the unit's acknowledgement (bit 1 only) has bits 12..14 clear, which is
// also the echo of a select of input 1 without filter (word 0). That word was there before the
// select, so it is not taken for the answer: the read waits for the unit's own answer. When the
// unit's answer is that very word (input 1 reads what the acknowledgement showed), it is taken
// once the unit has answered a select of another input in between.
TEST_F(VexaAda, AdacInputOneIsNotTakenFromTheAcknowledgementOfAWrite) {
  Start("3", "[ADAC_1]\nInput1=0x556\n");
  App app(m_folder);
  ASSERT_EQ(app.Ask("aopen 1", m_link.get()), "0");
  EXPECT_EQ(app.Ask("aout 1 1 0x321", m_link.get()), "0");
  int cycles = 0;
  EXPECT_EQ(app.Ask("ain 1 1", m_link.get(), &cycles), "0 1366");
  EXPECT_GE(cycles, 1) << "answered by the unit, not by the word already there";
  EXPECT_EQ(app.Ask("ain 1 1", nullptr), "0 1366") << "the same select again: the answer is there";
  // Input 1 now reads 0: its answer is the acknowledgement word itself.
  std::string error;
  ASSERT_TRUE(m_link->Set("ADAC_1", "input1", "0", &error)) << error;
  EXPECT_EQ(app.Ask("aout 1 1 0x322", m_link.get()), "0");
  EXPECT_EQ(app.Ask("ain 1 1", m_link.get()), "0 0");
  EXPECT_EQ(OutWord(8), 0x0000);
}

// The answer to a select of input 4 whose value has bit 1 set reads as the acknowledgement of a
// write to output 2. It was there before the write, so the write waits for the unit's own
// acknowledgement: the unit has taken the value before the next select replaces the word.
TEST_F(VexaAda, AdacWriteIsNotTakenFromTheAnswerOfASelect) {
  Start("3", "[ADAC_1]\nLoopback=on\n");  // inputs 2 and 4 follow output 2
  App app(m_folder);
  ASSERT_EQ(app.Ask("aopen 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("aout 1 2 0x222", m_link.get()), "0");
  ASSERT_EQ(app.Ask("ain 1 4", m_link.get()), "0 546");
  int cycles = 0;
  EXPECT_EQ(app.Ask("aout 1 2 0x333", m_link.get(), &cycles), "0");
  EXPECT_GE(cycles, 1) << "acknowledged by the unit, not by the word already there";
  EXPECT_EQ(app.Ask("ain 1 2", m_link.get()), "0 819") << "the unit took the write";
  // Writes to the same output in a row: the acknowledgement is the same word, taken at once.
  EXPECT_EQ(app.Ask("aout 1 2 0x444", m_link.get()), "0");
  EXPECT_EQ(app.Ask("aout 1 2 0x555", nullptr), "0");
  EXPECT_EQ(OutWord(8), 0x5558);
}

// Where the unit's answer is the very word the input word already shows (input 1 reads the bits
// of a write's acknowledgement: 0 after a write to output 1, 2 after one to output 2), a read of
// input 1 right after a write and a write right after a read of input 1 are still answered by the
// unit itself: within a few link cycles, well under the time-out of 2000 (the link runs one cycle
// per millisecond of waiting), with the input's value, and the write taken. Only the written
// output moves.
TEST_F(VexaAda, AdacAnswerThatIsTheWordAlreadyThereComesWithinAFewCycles) {
  Start("3", "", "", 10);
  App app(m_folder);
  ASSERT_EQ(app.Ask("aopen 1", m_link.get()), "0");
  struct Case {
    const char* input1;  // what input 1 reads
    const char* before;  // the call before, with its answer
    const char* beforeAnswer;
    const char* request;  // the call whose answer is the word already there
    const char* answer;
    const char* outputs;  // the unit's outputs after it
  };
  const Case cases[] = {
      {"0", "aout 1 1 0x321", "0", "ain 1 1", "0 0", "out 321h 000h"},
      {"2", "aout 1 2 0x654", "0", "ain 1 1", "0 2", "out 321h 654h"},
      {"0", "ain 1 1", "0 0", "aout 1 1 0x123", "0", "out 123h 654h"},
      {"2", "ain 1 1", "0 2", "aout 1 2 0x456", "0", "out 123h 456h"},
  };
  std::string error, unit;
  for (const Case& c : cases) {
    ASSERT_TRUE(m_link->Set("ADAC_1", "input1", c.input1, &error)) << error;
    m_link->RunCycles(1);
    ASSERT_EQ(app.Ask(c.before, m_link.get()), c.beforeAnswer) << c.before;
    int cycles = 0;
    EXPECT_EQ(app.Ask(c.request, m_link.get(), &cycles), c.answer) << c.request;
    EXPECT_LT(cycles, 200) << c.request << " after " << c.before;
    ASSERT_TRUE(m_link->DescribeUnit("ADAC_1", &unit, &error)) << error;
    EXPECT_NE(unit.find(c.outputs), std::string::npos) << c.request << ": " << unit;
  }
}

// A unit that has stopped answering is not taken for one whose answer is the word already there:
// such a read or write gives 17 after the time-out, the value left as it was and the call's word
// in the output word.
TEST_F(VexaAda, AdacUnitThatStopsAnsweringIsNotTakenForOneWhoseAnswerIsTheWordThere) {
  Start("3", "[ADAC_1]\nInput1=0\n");
  App app(m_folder);
  ASSERT_EQ(app.Ask("aopen 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("aout 1 1 0x321", m_link.get()), "0");
  std::string error;
  ASSERT_TRUE(m_link->Set("ADAC_1", "silent", "on", &error)) << error;
  EXPECT_EQ(app.Ask("ain 1 1", m_link.get()), "17 48879");
  EXPECT_EQ(OutWord(8), 0x0000);
  ASSERT_TRUE(m_link->Set("ADAC_1", "silent", "off", &error)) << error;
  ASSERT_EQ(app.Ask("ain 1 1", m_link.get()), "0 0");
  ASSERT_TRUE(m_link->Set("ADAC_1", "silent", "on", &error)) << error;
  EXPECT_EQ(app.Ask("aout 1 1 0x123", m_link.get()), "17");
  EXPECT_EQ(OutWord(8), 0x1230);
}

// A unit that never answers: a select gives 17 after a little more than 200 ms, measured with the
// real clock, and the value is left as it was; so does a write.
TEST_F(VexaAda, AdacSilentUnitTimesOut) {
  Start("3", "[ADAC_1]\nSilent=on\n");
  App app(m_folder);
  ASSERT_EQ(app.Ask("aopen 1", m_link.get()), "0");
  const std::string answer = app.Ask("atimed 1 2", m_link.get());
  unsigned long r = 0, value = 0, ms = 0;
  ASSERT_EQ(std::sscanf(answer.c_str(), "%lu %lu %lu", &r, &value, &ms), 3) << answer;
  EXPECT_EQ(r, 17u);
  EXPECT_EQ(value, static_cast<unsigned long>(kMark));
  EXPECT_GE(ms, 200u);
  EXPECT_LT(ms, 10000u);
  EXPECT_EQ(app.Ask("aout 1 2 0x123", m_link.get()), "17");
  EXPECT_EQ(OutWord(8), 0x1238) << "the write stays in the output word";
  EXPECT_EQ(app.Ask("afilter 1 4 1", m_link.get()), "0") << "SetFilter does not wait for the answer's outcome";
}

TEST_F(VexaAda, AdacLogsItsSemaphoreAndEveryCallByteForByte) {
  Start("3", "[ADAC_1]\nInput4=0xFED\n", "FFFFFF1FH");
  App app(m_folder);
  ASSERT_EQ(app.Ask("aopen 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("afilter 1 4 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("ain 1 4", m_link.get()), "0 4077");
  ASSERT_EQ(app.Ask("aout 1 2 0x10ABC", m_link.get()), "0");
  ASSERT_EQ(app.Ask("acond 1", nullptr), "0 0");
  ASSERT_EQ(app.Ask("aclose 1", m_link.get()), "0");
  const std::vector<std::string> expected = {
      "**   ADAC(1)--- VX_ADAC_Open",
      "##    ADAC(1)-ADAC: Board(1)-Line(2)-UseId(1): Id(8)",
      "++     ADAC(1): CreateSemaphore: OK: Name(ADAC(1)SmphRW)",
      "##    ADAC(1) VX_ADAC_Open End: Ret(0h)",
      "**   ADAC(1) VX_ADAC_SetFilter: Ch(4)-Filter(1h): Ret(0h)",
      "**   ADAC(1) VX_ADAC_InValue: Ch(4)-InValue(fedh): Ret(0h)",
      "**   ADAC(1) VX_ADAC_OutValue: Ch(2)-OutValue(abch): Ret(0h)",
      "**   ADAC(1) VX_ADAC_GetCondition: Condition(0h): Ret(0h)",
      "**   ADAC(1)--- VX_ADAC_Close",
      "--      ADAC(1): DestroySemaphore",
      "##    ADAC(1) VX_ADAC_Close End: Ret(0h)",
  };
  EXPECT_EQ(UnitLog("ADAC("), expected);
}

// Two applications use the one output word at once: one reads inputs 2 and 4, the other writes
// both outputs (values whose write word is no select word). The unit semaphore keeps every select
// and write whole.
TEST_F(VexaAda, AdacTwoProcessesShareTheOutputWord) {
  Start("3", "[ADAC_1]\nInput2=0x222\nInput4=0x444\n");
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  App reader(m_folder), writer(m_folder);
  ASSERT_EQ(reader.Ask("aopen 1", nullptr), "0");
  ASSERT_EQ(writer.Ask("aopen 1", nullptr), "0");
  reader.Send("adacloop 1 100");
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(writer.Ask("aout 1 " + std::to_string(1 + i % 2) + " " + std::to_string(0x123 + i), nullptr), "0");
  }
  EXPECT_EQ(reader.Within(60000), "0");
  m_link->Stop();
}

}  // namespace
