// The axis unit through libVexa's VX_AXSA exports, in application child processes, against the
// link simulator's axis model on line 2 of a virtual VX20Mst. The test steps the link by hand
// where a reply must come at a known point, reads the words the library wrote from the device,
// and sets the words of a silent unit itself where a reply must have a given shape.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/link.h"
#include "support/mapfile.h"
#include "support/smphctrl.h"
#include "tests/sim/kill_storm.h"
#include "tests/sim/request_app.h"
#include "tests/sim/sim_test_util.h"
#include "tests/sim/unit_link_fixture.h"
#include "tests/vexa/vexa_child.h"

namespace {

using vexatest::Nums;

constexpr int kUnit = 1;
// JNo 1 on IDs 2, 3, 4, JNo 2 on 5, 6, 7; ID 8 is left over.
const char kIds[] = "2,3,4,5,6,7,8";
const char kSection[] = "AXSA_1";

// Vexa.ini: one VX20Mst, both lines started with IDs up to 8, the axis unit on line 2.
std::string AxsaIni(int timeOutTimes, const std::string& ids = kIds) {
  return "[VEXA]\r\nBoard=1\r\n[BOARD_1]\r\nKind=VX20Mst\r\nLineMax=2\r\nStlMax_1=8\r\nStlMax_2=8\r\n"
         "TimeOutTimes_2=" +
         std::to_string(timeOutTimes) + "\r\n[AXSA_1]\r\nKind=AXSA\r\nBoard=1\r\nLine=2\r\nId=" + ids + "\r\n";
}

// `threads` threads each issue `count` PutCmdEx 'A' (move to) on the JNo, every one with a
// parameter of its own from `base` on; the unit answers with JData = the parameter, so a reply
// taken by the wrong caller shows. With `ms`, each thread stops after that many milliseconds
// (one call at least). "replies wrong timeouts".
std::string Storm(void* lib, int jno, int threads, int count, int32_t base, int ms = 0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  const auto putCmdEx = VX(lib, VX_AXSA_PutCmdEx);
  std::atomic<int> replies{0}, wrong{0}, timeouts{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int k = 0; k < count && (k == 0 || ms == 0 || std::chrono::steady_clock::now() < end); ++k) {
        const int32_t para = base + t * count + k;
        uint16_t status = 0;
        int32_t jdata = 0;
        const uint32_t r = putCmdEx(kUnit, jno, 'A', 0, para, &status, &jdata);
        if (r == VX_ERR_TIMEOUT)
          ++timeouts;
        else if (r != VX_OK || jdata != para)
          ++wrong;
        else
          ++replies;
      }
    });
  }
  for (std::thread& w : workers) w.join();
  return Nums({replies.load(), wrong.load(), timeouts.load()});
}

// An application: libVexa loaded in a child that runs one request per line and answers each
// with the export's result and the caller's variables after the call. The variables start at
// 0xAAAA (Status), -7 (JData) and 0xCCCC (ComErr) for every call, so one left alone shows.
//   open | close | putcmd J CMD P1 P2 | putform J CMD FUNC PARA | putcmdex J CMD FUNC PARA
//   answer J | answith J | status J | cond | timed-putcmdex J CMD FUNC PARA (adds the ms taken)
//   storm J THREADS COUNT BASE (see Storm) | stormfor J MS BASE (one thread, for MS milliseconds)
std::string AxsaAnswer(void* lib, const std::string& request) {
  const simtest::RequestWords w = simtest::Split(request);
  const long a = w.n[0], b = w.n[1], c = w.n[2], d = w.n[3];
  const int jno = static_cast<int>(a);
  uint16_t status = 0xAAAA, comErr = 0xCCCC;
  int32_t jdata = -7;
  uint32_t condition = 0;
  if (w.op == "open") return Nums({VX(lib, VX_AXSA_Open)(kUnit)});
  if (w.op == "close") return Nums({VX(lib, VX_AXSA_Close)(kUnit)});
  if (w.op == "putcmd")
    return Nums({VX(lib, VX_AXSA_PutCmd)(kUnit, jno, static_cast<uint16_t>(b), static_cast<uint16_t>(c),
                                         static_cast<uint16_t>(d))});
  if (w.op == "putform")
    return Nums({VX(lib, VX_AXSA_PutForm)(kUnit, jno, static_cast<int32_t>(b), static_cast<uint16_t>(c),
                                          static_cast<uint16_t>(d))});
  if (w.op == "putcmdex" || w.op == "timed-putcmdex") {
    const auto t0 = std::chrono::steady_clock::now();
    const uint32_t r = VX(lib, VX_AXSA_PutCmdEx)(kUnit, jno, static_cast<int32_t>(b), static_cast<uint16_t>(c),
                                                 static_cast<int32_t>(d), &status, &jdata);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    return w.op == "putcmdex" ? Nums({r, status, jdata}) : Nums({r, status, jdata, ms});
  }
  if (w.op == "answer") return Nums({VX(lib, VX_AXSA_Answer)(kUnit, jno, &status, &comErr), status, comErr});
  if (w.op == "answith")
    return Nums({VX(lib, VX_AXSA_AnsWith)(kUnit, jno, &status, &jdata, &comErr), status, jdata, comErr});
  if (w.op == "status") return Nums({VX(lib, VX_AXSA_GetStatus)(kUnit, jno, &status, &jdata), status, jdata});
  if (w.op == "cond") return Nums({VX(lib, VX_AXSA_GetCondition)(kUnit, &condition), condition});
  if (w.op == "storm") return Storm(lib, jno, static_cast<int>(b), static_cast<int>(c), static_cast<int32_t>(d));
  if (w.op == "stormfor") return Storm(lib, jno, 1, 1 << 20, static_cast<int32_t>(c), static_cast<int>(b));
  return "unknown request " + w.op;
}

VEXA_CHILD_BODY(AxsaApplication) { simtest::AnswerRequests(lib, io, &AxsaAnswer); }

class App : public simtest::RequestApp {
 public:
  explicit App(const vexatest::TempFolder& folder) : RequestApp(folder, "AxsaApplication") {}

  // Runs a request; the numbers it answered.
  std::string Call(const std::string& request) {
    Send(request);
    return Next();
  }
  // Runs a request while stepping the link one cycle per millisecond until it answers.
  std::string CallStepping(const std::string& request, sim::Link& link) { return Ask(request, &link, nullptr, 20000); }
  bool AnswerWithin(int ms, std::string* answer) { return NextWithin(ms, answer); }
};

class VexaAxsa : public simtest::UnitLinkTest {
 protected:
  void SetUp() override { testutil::SetEnv("VEXA_RUNTIME_DIR", m_folder.runtime()); }

  // The configuration and the link (not cycling: stepped by the test).
  void Start(const std::string& vexaIni, const std::string& simIni = "Delay=3\n") {
    OpenLink(vexaIni, std::string("[") + kSection + "]\n" + simIni, "FFFFFFFFH");
  }
  sim::LineWords Line() { return *m_link->Line(1, 2); }
  // The three output words of a JNo as "cmd word1 word2" in hex.
  std::string Words(int jno) {
    const int id = 2 + 3 * (jno - 1);
    char text[32];
    std::snprintf(text, sizeof text, "%04X %04X %04X", Line().Output(id), Line().Output(id + 1), Line().Output(id + 2));
    return text;
  }
  void Silent() { SetUnit(kSection, "silent", "on"); }
  // Reply words of JNo 1, as a silent unit keeps them.
  void Reply(uint16_t status, uint16_t high, uint16_t low) {
    sim::LineWords line = Line();
    line.SetInput(2, status);
    line.SetInput(3, high);
    line.SetInput(4, low);
  }
  bool Logged(const std::string& text) { return m_folder.Read("VexaLog_0000.log").find(text) != std::string::npos; }
};

// ---- Commands, pair codes and the words written ----

TEST_F(VexaAxsa, CommandsCarryPairCodesOneTwoThreeOneWithTheCommandWordLast) {
  Start(AxsaIni(1));
  App app(m_folder);
  ASSERT_EQ(app.Call("open"), "0");
  EXPECT_EQ(Words(1), "0000 0000 0000");
  const char* expected[] = {"4012 4034 4056", "8012 8034 8056", "C012 C034 C056", "4012 4034 4056"};
  for (const char* words : expected) {
    ASSERT_EQ(app.Call("putcmd 1 0x12 0x34 0x56"), "0");
    EXPECT_EQ(Words(1), words);
  }
  // PutForm: function in bits 8..12 (0x25 keeps 5), the 16-bit parameter split at bit 14.
  EXPECT_EQ(app.Call("putform 1 0x41 0x25 0xC123"), "0");
  EXPECT_EQ(Words(1), "8541 8003 8123");
  // JNo 2 has a pair code of its own.
  EXPECT_EQ(app.Call("putcmd 2 1 2 3"), "0");
  EXPECT_EQ(Words(2), "4001 4002 4003");
  EXPECT_TRUE(Logged("AXSA(1): putCommand: Create Pair Code: JNo(1)-Pair(3)"));
  EXPECT_TRUE(Logged("AXSA(1): PutFrom: End: JNo(1)"));
  EXPECT_TRUE(Logged("AXSA(1) VX_AXSA_PutForm: JNo(1)-Cmd(41h)-Func(25h)-Para(49443): Ret(0h)"));
}

TEST_F(VexaAxsa, PutCmdExSplitsTheParameterAndGetsTheUnitsReply) {
  // The axis starts 1000 counts away at one count per cycle, so it is still moving whenever the
  // application reads the reply, however late it is scheduled.
  Start(AxsaIni(1), "Delay=3\nPosition1=1000\nSpeed1=1\n");
  App app(m_folder);
  ASSERT_EQ(app.Call("open"), "0");
  // 'A' to -1: command 0x0241, both parameter words 0x3FFF, each with pair code 1. The unit
  // answers three cycles later with JData = the target, its status moving (bit 0) until there.
  EXPECT_EQ(app.CallStepping("putcmdex 1 0x41 2 -1", *m_link), Nums({VX_OK, 0x0005, -1}));
  EXPECT_EQ(Words(1), "4241 7FFF 7FFF");
  EXPECT_EQ(app.CallStepping("putcmdex 1 0x41 0 0x7FFFFFF", *m_link), Nums({VX_OK, 0x0009, 0x7FFFFFF}));
  EXPECT_EQ(Words(1), "8041 9FFF BFFF");
  EXPECT_TRUE(Logged("AXSA(1): PutCommandEx: End: Reply: JNo(1)-Status(5h)-JData(-1)"));
  EXPECT_TRUE(Logged("AXSA(1) VX_AXSA_PutCmdEx: JNo(1)-Cmd(41h)-Para1(2h)-Para2(-1)-Status(5h)-JData(-1): Ret(0h)"));
}

// Read commands are answered with pair code 0; the same character with a function of 28 or more
// is not a read and is answered with the command's pair code. Each follows a reply of the other
// kind, still on the line for the unit's three-cycle delay, which the library must not take.
TEST_F(VexaAxsa, ReadCommandsExpectPairCodeZero) {
  Start(AxsaIni(1), "Delay=3\nPosition1=-1234\nSpeed1=1\n");
  App app(m_folder);
  ASSERT_EQ(app.Call("open"), "0");
  // The axis moves (status bit 0) all through: 1734 counts at one per cycle.
  EXPECT_EQ(app.CallStepping("putcmdex 1 0x41 0 500", *m_link), Nums({VX_OK, 0x0005, 500}));  // pair 1
  EXPECT_EQ(app.CallStepping("putcmdex 1 0x21 1 0", *m_link), Nums({VX_OK, 0x0001, 500}));    // target; pair 2 sent
  // '!' with function 30 is refused (status bit 1) and answered with the new pair code 3.
  EXPECT_EQ(app.CallStepping("putcmdex 1 0x21 30 0", *m_link), Nums({VX_OK, 0x000F, 0}));
  EXPECT_EQ(app.CallStepping("putcmdex 1 0x21 5 0", *m_link), Nums({VX_OK, 0x0001, 0}));  // pair 1 sent
  EXPECT_EQ(app.CallStepping("putcmdex 1 0x41 0 600", *m_link), Nums({VX_OK, 0x0009, 600}));
  EXPECT_EQ(app.CallStepping("putcmdex 1 0x46 3 0", *m_link), Nums({VX_OK, 0x0001, 1}));  // 'F' 3: status bits
  EXPECT_EQ(Words(1), "C346 C000 C000");
}

// ---- Replies of a given shape: the unit is silent, the test writes its reply words ----

struct ReplyCase {
  const char* name;
  uint16_t status, high, low;
  std::string request;
  std::string expected;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

// After one PutCmd on JNo 1 (pair code 1). Out-values start at 43690 (0xAAAA), -7, 52428 (0xCCCC).
const ReplyCase kReplyCases[] = {
    {"DataFromBothWords", 0x0004, 0x4001, 0x4002, "answith 1", Nums({VX_OK, 0x0004, 16386, 0x0120})},
    {"AllDataBitsSetIsMinusOne", 0x0005, 0x7FFF, 0x7FFF, "answith 1", Nums({VX_OK, 0x0005, -1, 0x0120})},
    {"Bit27SignExtends", 0x0004, 0x6000, 0x4000, "answith 1", Nums({VX_OK, 0x0004, -134217728, 0x0120})},
    // The data words carry pair codes 2 and 1: the status is taken, JData kept.
    {"DataPairCodesDiffer", 0x0004, 0x8001, 0x4002, "answith 1", Nums({VX_ERR_PAIR_CODE, 0x0004, -7, 0x0120})},
    {"StatusOfAnotherCommand", 0x0008, 0x4001, 0x4002, "answith 1", Nums({VX_ERR_PAIR_CODE, 0xAAAA, -7, 0x0120})},
    {"AnswerMatches", 0x0006, 0, 0, "answer 1", Nums({VX_OK, 0x0006, 0x0120})},
    {"AnswerDoesNotMatch", 0x0000, 0, 0, "answer 1", Nums({VX_ERR_PAIR_CODE, 0xAAAA, 0x0120})},
    // GetStatus wants pair code 0 in the status and equal pair codes in the data words.
    {"StatusBothMatch", 0x0001, 0x8001, 0x8002, "status 1", Nums({VX_OK, 0x0001, 16386})},
    {"StatusOnlyStatusMatches", 0x0001, 0x8001, 0x4002, "status 1", Nums({VX_ERR_DATA_MISMATCH, 0x0001, -7})},
    {"StatusOnlyDataMatches", 0x0004, 0x0000, 0x3FFF, "status 1", Nums({VX_ERR_STATUS_MISMATCH, 0xAAAA, 16383})},
    {"StatusNeitherMatches", 0x000C, 0xC000, 0x0000, "status 1", Nums({VX_ERR_PAIR_CODE, 0xAAAA, -7})},
};

class VexaAxsaReply : public VexaAxsa, public ::testing::WithParamInterface<ReplyCase> {};

INSTANTIATE_TEST_SUITE_P(Shapes, VexaAxsaReply, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(VexaAxsaReply, OutValuesOnlyFromTheMatchingPartComErrAlways) {
  const ReplyCase& c = GetParam();
  Start(AxsaIni(1));
  Silent();
  App app(m_folder);
  ASSERT_EQ(app.Call("open"), "0");
  ASSERT_EQ(app.Call("putcmd 1 0x41 0 0"), "0");
  Reply(c.status, c.high, c.low);
  Line().SetStatus(2, 0x0120);
  EXPECT_EQ(app.Call(c.request), c.expected);
}

// ---- JNo range, the condition, Open's results ----

TEST_F(VexaAxsa, SevenIdsMakeTwoJnosAndTheSeventhIsNotPartOfTheCondition) {
  Start(AxsaIni(1));
  Silent();
  App app(m_folder);
  ASSERT_EQ(app.Call("open"), "0");
  for (int id = 2; id <= 8; ++id) Line().SetStatus(id, static_cast<uint16_t>(1u << id));
  EXPECT_EQ(app.Call("cond"), Nums({VX_OK, 0x00FC}));
  for (const char* request : {"putcmd 3 1 1 1", "putcmd 0 1 1 1", "putform -1 1 1 1", "putcmdex 3 0x41 0 0", "answer 3",
                              "answith 0", "status 3"}) {
    const std::string answer = app.Call(request);
    EXPECT_EQ(answer.substr(0, answer.find(' ')), "3") << request;
  }
  // Nothing was written and no pair code used: the next command on JNo 1 carries 1.
  EXPECT_EQ(Words(2), "0000 0000 0000");
  EXPECT_EQ(app.Call("putcmd 1 1 1 1"), "0");
  EXPECT_EQ(Words(1), "4001 4001 4001");
  EXPECT_TRUE(Logged("AXSA(1): CheckInfo: MaxJNo(2)"));
  EXPECT_TRUE(Logged("AXSA(1) VX_AXSA_GetCondition: Condition(fch): Ret(0h)"));
}

struct OpenCase {
  const char* name;
  std::string ids;
  const char* takenName;  // a named object of the other type holding a name the unit needs
  bool takenIsSemaphore;
  uint32_t result;
  std::vector<std::string> logged;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

const OpenCase kOpenCases[] = {
    {"TwoIdsNoJno", "2,3", nullptr, false, VX_ERR_NO_UNIT, {"AXSA(1): CheckInfo: MaxJNo(0)"}},
    {"Made",
     "2,3,4,5,6,7",
     nullptr,
     false,
     VX_OK,
     {"AXSA(1): CreateSemaphore: OK: JNo(1)-Name(AXSA(1)Smph00)",
      "AXSA(1): CreateSemaphore: OK: JNo(2)-Name(AXSA(1)Smph01)",
      "AXSA(1): CreateMap: OK: Name(AXSA(1)PairMap)-Size(8)", "AXSA(1): DestoryMap",
      "AXSA(1): DestorySemaphore: JNo(2)", "AXSA(1) VX_AXSA_Close End: Ret(0h)"}},
    {"SecondLockTaken",
     "2,3,4,5,6,7",
     "AXSA(1)Smph01",
     false,
     VX_ERR_CREATE,
     {"AXSA(1): CreateSemaphore: OK: JNo(1)-Name(AXSA(1)Smph00)",
      "AXSA(1): CreateSemaphore: NG: JNo(2)-Name(AXSA(1)Smph01)", "AXSA(1): DestorySemaphore: JNo(1)",
      "AXSA(1) VX_AXSA_Open End: Ret(6h)"}},
    {"PairMapNameTaken",
     "2,3,4",
     "AXSA(1)PairMap",
     true,
     VX_ERR_MAP,
     {"AXSA(1): CreateMap: NG: Name(AXSA(1)PairMap)-Size(4)", "AXSA(1) VX_AXSA_Open End: Ret(7h)"}},
#ifndef _WIN32
    // Another process made the mapping for one JNo; this unit has two. (Windows records no size
    // for a named mapping: an opener sees whole pages, so there the smaller mapping is not told
    // apart.)
    {"PairMapTooSmall",
     "2,3,4,5,6,7",
     "AXSA(1)PairMap",
     false,
     VX_ERR_MAP,
     {"AXSA(1): CreateMap: NG: Name(AXSA(1)PairMap)-Size(8)", "AXSA(1): DestorySemaphore: JNo(2)"}},
#endif
};

class VexaAxsaOpen : public VexaAxsa, public ::testing::WithParamInterface<OpenCase> {};

INSTANTIATE_TEST_SUITE_P(Results, VexaAxsaOpen, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(VexaAxsaOpen, OpenGivesItsResultAndLogsEachStep) {
  const OpenCase& c = GetParam();
  Start(AxsaIni(1, c.ids));
  SmphCtrl smph;
  MapFile map;
  if (c.takenName != nullptr) {
    ASSERT_TRUE(c.takenIsSemaphore ? smph.Create(c.takenName) : map.Open(c.takenName, 4));
  }
  {
    App app(m_folder);
    EXPECT_EQ(app.Call("open"), Nums({c.result}));
    EXPECT_EQ(app.Call("close"), Nums({c.result == VX_OK ? VX_OK : VX_ERR_NOT_OPEN}));
  }
  for (const std::string& text : c.logged) EXPECT_TRUE(Logged(text)) << text;
}

// ---- Time-outs and reads that fail ----

TEST_F(VexaAxsa, UnitThatNeverAnswersTimesOutAfterTimeOutTimesTimes200Ms) {
  Start(AxsaIni(1));
  Silent();
  App app(m_folder);
  ASSERT_EQ(app.Call("open"), "0");
  long r = 0, status = 0, jdata = 0, ms = 0;
  const std::string answer = app.Call("timed-putcmdex 1 0x41 0 5");
  ASSERT_EQ(std::sscanf(answer.c_str(), "%ld %ld %ld %ld", &r, &status, &jdata, &ms), 4) << answer;
  EXPECT_EQ(r, VX_ERR_TIMEOUT);
  EXPECT_EQ(status, 0xAAAA);
  EXPECT_EQ(jdata, -7);
  EXPECT_GE(ms, 200);
  EXPECT_LT(ms, 5000);  // a little more than 200 ms; generous for a loaded machine
  EXPECT_TRUE(Logged("AXSA(1): PutCommandEx: End: TimeOut: JNo(1)"));
}

// ---- Several processes on one unit ----

TEST_F(VexaAxsa, TwoProcessesAlternatingShareThePairCode) {
  Start(AxsaIni(1));
  App a(m_folder), b(m_folder);
  ASSERT_EQ(a.Call("open"), "0");
  ASSERT_EQ(b.Call("open"), "0");
  App* order[] = {&a, &b, &a, &b, &b, &a};
  const char* expected[] = {"4007", "8007", "C007", "4007", "8007", "C007"};
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(order[i]->Call("putcmd 1 7 0 0"), "0");
    EXPECT_EQ(Words(1).substr(0, 4), expected[i]) << "call " << i;
  }
}

TEST_F(VexaAxsa, LastCloseEndsThePairCodesAndTheNextOpenStartsFromZero) {
  Start(AxsaIni(1));
  {
    App a(m_folder), b(m_folder);
    ASSERT_EQ(a.Call("open"), "0");
    ASSERT_EQ(a.Call("putcmd 1 7 0 0"), "0");
    ASSERT_EQ(b.Call("open"), "0");
    ASSERT_EQ(b.Call("putcmd 1 7 0 0"), "0");
    ASSERT_EQ(a.Call("close"), "0");
    // b still holds the table: it goes on.
    ASSERT_EQ(b.Call("putcmd 1 7 0 0"), "0");
    EXPECT_EQ(Words(1).substr(0, 4), "C007");
    ASSERT_EQ(b.Call("close"), "0");
    EXPECT_FALSE(testutil::Exists(m_folder.runtime() + "/obj/AXSA(1)PairMap"));
    ASSERT_EQ(a.Call("open"), "0");
    ASSERT_EQ(a.Call("putcmd 1 7 0 0"), "0");
    EXPECT_EQ(Words(1).substr(0, 4), "4007");
  }
  // A process that ends with the unit open counts as closing it.
  App c(m_folder);
  ASSERT_EQ(c.Call("open"), "0");
  ASSERT_EQ(c.Call("putcmd 1 7 0 0"), "0");
  EXPECT_EQ(Words(1).substr(0, 4), "4007");
}

// One command per process, processes one after another (a command-line tool run twice): each
// table starts from 0, yet each command gets its own reply, not the one before it.
TEST_F(VexaAxsa, ProcessesOneAfterAnotherEachGetTheReplyToTheirOwnCommand) {
  Start(AxsaIni(10), "");
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  for (int32_t para : {111, 222, 333, 444}) {
    App app(m_folder);
    ASSERT_EQ(app.Call("open"), "0");
    const std::string answer = app.Call("putcmdex 1 0x41 0 " + std::to_string(para));
    EXPECT_EQ(answer.substr(0, 2), "0 ") << para << ": " << answer;
    EXPECT_EQ(answer.substr(answer.rfind(' ') + 1), std::to_string(para)) << answer;
  }
  m_link->Stop();
}

// Survivors drive JNo 1 with PutCmdEx while victims doing the same are killed, mostly inside
// their reply wait: every survivor's reply is its own, and afterwards so is a fresh process's.
TEST_F(VexaAxsa, KillStormNeverHandsAnyoneAnotherCommandsReply) {
  Start(AxsaIni(10), "");
  constexpr int kSurvivors = 3;
  const simtest::KillStormOptions storm;
  std::vector<std::unique_ptr<App>> survivors;
  for (int i = 0; i < kSurvivors; ++i) survivors.push_back(std::make_unique<App>(m_folder));
  for (auto& app : survivors) ASSERT_EQ(app->Call("open"), "0");
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  for (int i = 0; i < kSurvivors; ++i)
    survivors[i]->Send("stormfor 1 " + std::to_string(storm.seconds * 1000) + " " + std::to_string(1000000 * (i + 1)));
  int victims = 0;
  const int kills = simtest::RunKillStorm<App>(storm, [&] {
    auto victim = std::make_unique<App>(m_folder);
    victim->Send("open");
    victim->Send("stormfor 1 600000 " + std::to_string(-1000 * ++victims));
    return victim;
  });
  EXPECT_GT(kills, 5);
  for (auto& app : survivors) {
    std::string answer;
    ASSERT_TRUE(app->AnswerWithin(60000, &answer));
    EXPECT_EQ(answer.substr(answer.find(' ')), " 0 0") << "replies wrong timeouts: " << answer;
  }
  App fresh(m_folder);
  ASSERT_EQ(fresh.Call("open"), "0");
  EXPECT_EQ(fresh.Call("storm 1 1 76 5000000"), Nums({76, 0, 0}));
  m_link->Stop();
  while (!survivors.empty()) survivors.pop_back();
}

// Four processes of three threads each drive JNo 1 of the running link with PutCmdEx: every
// call gets the reply to its own command, none times out. JNo 2 runs beside them.
TEST_F(VexaAxsa, ProcessesAndThreadsSharingAJnoEachGetTheirOwnReply) {
  Start(AxsaIni(10), "");
  constexpr int kProcesses = 4, kThreads = 3, kCount = 250;
  std::vector<std::unique_ptr<App>> apps;
  for (int i = 0; i < kProcesses + 1; ++i) apps.push_back(std::make_unique<App>(m_folder));
  for (auto& app : apps) ASSERT_EQ(app->Call("open"), "0");
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  for (int i = 0; i < kProcesses; ++i)
    apps[i]->Send("storm 1 " + std::to_string(kThreads) + " " + std::to_string(kCount) + " " +
                  std::to_string(100000 * (i + 1)));
  apps[kProcesses]->Send("storm 2 1 " + std::to_string(kCount) + " -5000");
  for (auto& app : apps) {
    std::string answer;
    ASSERT_TRUE(app->AnswerWithin(120000, &answer));
    const int perProcess = app == apps.back() ? kCount : kThreads * kCount;
    EXPECT_EQ(answer, Nums({perProcess, 0, 0}));
  }
  m_link->Stop();
  // Each application holds the request pipes of those made before it (inherited at its fork):
  // the last made ends first, so every one then sees the end of its requests.
  while (!apps.empty()) apps.pop_back();
}

// A process killed while it waits for a reply, holding JNo 1's lock: the others take the lock
// over within the semaphore's recovery bound and go on (bounded generously here).
TEST_F(VexaAxsa, KilledHolderOfAJnoLockDoesNotBlockTheOthers) {
  Start(AxsaIni(100));
  Silent();
  App holder(m_folder), other(m_folder), third(m_folder);
  ASSERT_EQ(holder.Call("open"), "0");
  ASSERT_EQ(other.Call("open"), "0");
  ASSERT_EQ(third.Call("open"), "0");
  holder.Send("putcmdex 1 0x41 0 1");  // waits 20 s for a reply that never comes
  for (int i = 0; i < 2000 && Words(1) != "4041 4000 4001"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(Words(1), "4041 4000 4001") << "the holder wrote its command under the lock";
  other.Send("putcmd 1 7 0 0");
  std::string answer;
  EXPECT_FALSE(other.AnswerWithin(300, &answer)) << "waits for the holder: " << answer;
  // JNo 2 has a lock of its own.
  EXPECT_EQ(third.Call("putcmd 2 7 0 0"), "0");
  holder.Kill();
  ASSERT_TRUE(other.AnswerWithin(10000, &answer));
  EXPECT_EQ(answer, "0");
  EXPECT_EQ(Words(1), "8007 8000 8000");
  // The JNo works on for everyone after the take-over.
  EXPECT_EQ(other.Call("putcmd 1 7 0 0"), "0");
  EXPECT_EQ(Words(1), "C007 C000 C000");
}

}  // namespace
