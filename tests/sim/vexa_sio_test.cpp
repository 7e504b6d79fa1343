// The serial unit through libVexa's VX_SIO_ exports against the link simulator. Applications are
// children that load libVexa and run one export per request (or one in a thread of their own);
// the test steps the link one cycle per millisecond while it waits for an answer, or lets the
// link's cycle thread run for the long streams.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sim/link.h"
#include "tests/sim/sim_test_util.h"
#include "tests/vexa/vexa_child.h"

namespace {

constexpr int kBoard = 1;
constexpr uint32_t kWindow = 2048;  // line 2
constexpr int32_t kRetMark = -7;    // what RetLength and Size hold before a call

int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::string Hex(const uint8_t* bytes, int n) {
  std::string s;
  char two[3];
  for (int i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    s += two;
  }
  return s.empty() ? "-" : s;
}

std::vector<uint8_t> Unhex(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The bytes of a random stream: the same seed gives the same bytes in every process.
std::vector<uint8_t> Stream(uint32_t seed, size_t n) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  return bytes;
}

// The application: libVexa in a child that runs one request per line and answers each with the
// export's result and its out-values. A request prefixed with "bg " runs in a thread of its own
// and its answer comes prefixed with "bg ".
//   open U | close U | clearerr U CH | clearbuf U CH      -> r
//   config U CH BAUD BIT PARITY STOP RCVBUF SNDBUF          -> r
//   put U CH HEX TIMEOUT                                    -> r retLength
//   get U CH LENGTH TIMEOUT                                 -> r retLength hex milliseconds
//   check U CH                                              -> r size
//   cond U                                                  -> r condition
//   putstream U CH SEED N PIECE       -> r sent: N stream bytes by PutData calls of PIECE bytes
//   getstream U CH SEED N PIECE       -> r received wrong: N bytes by GetData calls of PIECE
//   nulls U CH                        -> results of PutData, GetData and CheckBuffer with null
//                                        out-pointers, and of PutData/GetData with TimeOut -1
class App {
 public:
  explicit App(const vexatest::TempFolder& folder) {
    int requests[2];
    if (pipe(requests) != 0) std::abort();
    m_child = std::make_unique<vexatest::VexaChild>(folder, [requests](void* lib, const auto& report, const auto&) {
      close(requests[1]);
      FILE* in = fdopen(requests[0], "r");
      std::vector<std::thread> background;
      static char line[1 << 16];
      while (in != nullptr && std::fgets(line, sizeof line, in) != nullptr) {
        std::string request = line;
        if (request.rfind("bg ", 0) == 0) {
          background.emplace_back([lib, report, r = request.substr(3)] { report("bg " + Run(lib, r)); });
        } else {
          report(Run(lib, request));
        }
      }
      for (auto& t : background) t.join();
    });
    close(requests[0]);
    m_requests = requests[1];
  }
  ~App() {
    close(m_requests);
    EXPECT_EQ(m_child->Wait(), 0) << "the application ran through and unloaded libVexa";
  }

  void Send(const std::string& request) {
    const std::string line = request + "\n";
    if (write(m_requests, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
  }
  // The next answer to a request sent without "bg "; while none has come the link (if any) runs
  // one cycle per millisecond of waiting.
  std::string Ask(const std::string& request, sim::Link* link) {
    Send(request);
    return Next(false, link);
  }
  // The next answer to a request sent with Send.
  std::string Answer(sim::Link* link) { return Next(false, link); }
  // The next answer of a background request ("bg " removed).
  std::string Background(sim::Link* link) { return Next(true, link); }
  // True when an answer of the kind came within ms (kept for Next); used to show that something
  // has NOT happened yet.
  bool AnswerWithin(bool background, int ms) {
    Collect(ms);
    return !(background ? m_bg : m_fg).empty();
  }

 private:
  static std::string Run(void* lib, const std::string& request) {
    char op[16] = {};
    long a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
    std::sscanf(request.c_str(), "%15s %li %li %li %li %li %li %li %li", op, &a, &b, &c, &d, &e, &f, &g, &h);
    const std::string name = op;
    const int unit = static_cast<int>(a), ch = static_cast<int>(b);
    int32_t ret = kRetMark;
    if (name == "open") return vexatest::Nums({VX(lib, VX_SIO_Open)(unit)});
    if (name == "close") return vexatest::Nums({VX(lib, VX_SIO_Close)(unit)});
    if (name == "clearerr") return vexatest::Nums({VX(lib, VX_SIO_ClearError)(unit, ch)});
    if (name == "clearbuf") return vexatest::Nums({VX(lib, VX_SIO_ClearBuffer)(unit, ch)});
    if (name == "config") {
      return vexatest::Nums({VX(lib, VX_SIO_Config)(unit, ch, static_cast<int32_t>(c), static_cast<int32_t>(d),
                                                    static_cast<int32_t>(e), static_cast<int32_t>(f),
                                                    static_cast<int32_t>(g), static_cast<int32_t>(h))});
    }
    if (name == "put") {
      char hex[1 << 16] = {};
      long timeOut = 0;
      std::sscanf(request.c_str(), "%*s %*d %*d %65535s %li", hex, &timeOut);
      const std::vector<uint8_t> bytes = Unhex(hex);
      const uint32_t r = VX(lib, VX_SIO_PutData)(unit, ch, bytes.data(), static_cast<int32_t>(bytes.size()), &ret,
                                                 static_cast<int32_t>(timeOut));
      return vexatest::Nums({r, ret});
    }
    if (name == "get") {
      std::vector<uint8_t> bytes(static_cast<size_t>(c) + 1);
      const int64_t start = NowMs();
      const uint32_t r = VX(lib, VX_SIO_GetData)(unit, ch, bytes.data(), static_cast<int32_t>(c), &ret,
                                                 static_cast<int32_t>(d));
      const int64_t ms = NowMs() - start;
      return vexatest::Nums({r, ret}) + " " + Hex(bytes.data(), ret > 0 ? ret : 0) + " " + std::to_string(ms);
    }
    if (name == "check") {
      const uint32_t r = VX(lib, VX_SIO_CheckBuffer)(unit, ch, &ret);
      return vexatest::Nums({r, ret});
    }
    if (name == "cond") {
      uint32_t condition = 0xDEAD;
      const uint32_t r = VX(lib, VX_SIO_GetCondition)(unit, &condition);
      return vexatest::Nums({r, condition});
    }
    if (name == "putstream") {
      const std::vector<uint8_t> bytes = Stream(static_cast<uint32_t>(c), static_cast<size_t>(d));
      const auto put = VX(lib, VX_SIO_PutData);
      uint32_t r = VX_OK;
      long sent = 0;
      for (size_t at = 0; at < bytes.size() && r == VX_OK; at += static_cast<size_t>(e)) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(e), bytes.size() - at));
        r = put(unit, ch, bytes.data() + at, n, &ret, 0);
        sent += ret;
      }
      return vexatest::Nums({r, sent});
    }
    if (name == "getstream") {
      const std::vector<uint8_t> expected = Stream(static_cast<uint32_t>(c), static_cast<size_t>(d));
      const auto get = VX(lib, VX_SIO_GetData);
      std::vector<uint8_t> piece(static_cast<size_t>(e));
      uint32_t r = VX_OK;
      size_t got = 0, wrong = 0;
      while (got < expected.size() && r == VX_OK) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(piece.size(), expected.size() - got));
        r = get(unit, ch, piece.data(), n, &ret, 0);
        for (int32_t i = 0; i < ret; ++i) wrong += piece[i] != expected[got + i];
        got += static_cast<size_t>(ret);
      }
      return vexatest::Nums({r, static_cast<long long>(got), static_cast<long long>(wrong)});
    }
    if (name == "nulls") {
      uint8_t bytes[4] = {1, 2, 3, 4};
      return vexatest::Nums({VX(lib, VX_SIO_PutData)(unit, ch, bytes, 4, nullptr, 0),
                             VX(lib, VX_SIO_GetData)(unit, ch, bytes, 4, nullptr, 0),
                             VX(lib, VX_SIO_CheckBuffer)(unit, ch, nullptr),
                             VX(lib, VX_SIO_GetCondition)(unit, nullptr),
                             VX(lib, VX_SIO_PutData)(unit, ch, bytes, 4, &ret, -1), ret,
                             VX(lib, VX_SIO_GetData)(unit, ch, bytes, 4, &ret, -1), ret});
    }
    return "unknown request " + name;
  }

  void Collect(int ms) {
    std::string answer;
    if (!m_child->NextWithin(ms, &answer)) return;
    if (answer.rfind("bg ", 0) == 0)
      m_bg.push_back(answer.substr(3));
    else
      m_fg.push_back(answer);
  }
  std::string Next(bool background, sim::Link* link) {
    std::deque<std::string>& queue = background ? m_bg : m_fg;
    for (int n = 0; queue.empty(); ++n) {
      Collect(1);
      if (!queue.empty()) break;
      if (link != nullptr) link->RunCycles(1);
      if (n > 600000) return "no answer";
    }
    std::string answer = queue.front();
    queue.pop_front();
    return answer;
  }

  std::unique_ptr<vexatest::VexaChild> m_child;
  int m_requests = -1;
  std::deque<std::string> m_fg, m_bg;
};

// The first two fields of an answer ("r retLength").
std::string Head(const std::string& answer) {
  const size_t first = answer.find(' ');
  const size_t second = first == std::string::npos ? first : answer.find(' ', first + 1);
  return answer.substr(0, second);
}
// The hex bytes of a get answer.
std::string BytesOf(const std::string& answer) {
  const size_t first = answer.find(' ');
  const size_t second = answer.find(' ', first + 1);
  const size_t third = answer.find(' ', second + 1);
  return answer.substr(second + 1, third - second - 1);
}
int MsOf(const std::string& answer) { return std::stoi(answer.substr(answer.rfind(' ') + 1)); }

class VexaSio : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("VEXA_RUNTIME_DIR"); }

  // SIO_1 on board 1 line 2 with the given IDs (line 2 started up to ID 16), its VexaSim.ini
  // section body, TimeOutTimes of line 2 and the log level; then the link (not running).
  void Start(const std::string& ids, const std::string& sim = "", const std::string& logLevel = "",
             int timeOutTimes = 1) {
    m_folder.Write("Vexa.ini", "[VEXA]\r\nBoard=1\r\n[BOARD_1]\r\nKind=VX20Mst\r\nLineMax=2\r\nStlMax_1=8\r\n"
                               "StlMax_2=16\r\nTimeOutTimes_2=" +
                                   std::to_string(timeOutTimes) + "\r\n[SIO_1]\r\nKind=SIO\r\nBoard=1\r\nLine=2\r\nId=" +
                                   ids + "\r\n");
    m_folder.Write("VexaSim.ini", "[SIO_1]\n" + sim);
    if (!logLevel.empty()) m_folder.Write("VexaLog.ini", "[LOG]\r\nLOGLEVEL=" + logLevel + "\r\n");
    setenv("VEXA_RUNTIME_DIR", m_folder.runtime().c_str(), 1);
    std::string error;
    m_link = sim::Link::Open(m_folder.path(), {}, &error);
    ASSERT_TRUE(m_link) << error;
  }
  void Set(const std::string& key, const std::string& value) {
    std::string error;
    ASSERT_TRUE(m_link->Set("SIO_1", key, value, &error)) << error;
  }
  std::string Describe() {
    std::string text, error;
    EXPECT_TRUE(m_link->DescribeUnit("SIO_1", &text, &error)) << error;
    return text;
  }
  uint16_t OutWord(int id) { return m_link->BoardImage(kBoard).PeekWord(kWindow + wire::kAreaOutput + id); }
  uint16_t InWord(int id) { return m_link->BoardImage(kBoard).PeekWord(kWindow + wire::kAreaInput + id); }
  void PokeIn(int id, uint16_t w) { m_link->BoardImage(kBoard).PokeWord(kWindow + wire::kAreaInput + id, w); }
  void PokeStatus(int id, uint16_t w) { m_link->BoardImage(kBoard).PokeWord(kWindow + wire::kAreaStatus + id, w); }
  // Runs one cycle per millisecond (paced by the application's answer pipe) until pred holds,
  // at most n; false when it never did.
  template <class Pred>
  bool CyclesUntil(App& app, Pred pred, int n = 5000) {
    for (int i = 0; i < n; ++i) {
      if (pred()) return true;
      m_link->RunCycles(1);
      app.AnswerWithin(false, 1);
    }
    return pred();
  }

  // The serial unit's log lines after the date and time: the prefix (which shows the type
  // word's kind; the level lets only the serial category through) and the message.
  std::vector<std::string> SioLog() {
    std::vector<std::string> lines;
    for (const std::string& line : vexatest::LogLines(m_folder))
      if (line.find("SIO") != std::string::npos) lines.push_back(line.size() > 18 ? line.substr(18) : line);
    return lines;
  }

  vexatest::TempFolder m_folder;
  std::unique_ptr<sim::Link> m_link;
};

// ---- Channels, configuration and the log ----

TEST_F(VexaSio, NineIdsMakeTwoChannelsAndTheNinthIsLeftOut) {
  Start("1,2,3,4,5,6,7,8,9");
  App app(m_folder);
  EXPECT_EQ(app.Ask("open 1", m_link.get()), "0");
  for (const char* ch : {"3", "0", "-1", "-2147483648"}) {
    const std::string c = ch;
    EXPECT_EQ(app.Ask("config 1 " + c + " 0 0 0 0 4096 4096", m_link.get()), "3") << "Ch " << c;
    EXPECT_EQ(app.Ask("put 1 " + c + " 41 0", m_link.get()), "3 0") << "Ch " << c;
    EXPECT_EQ(Head(app.Ask("get 1 " + c + " 1 0", m_link.get())), "3 0") << "Ch " << c;
    EXPECT_EQ(app.Ask("check 1 " + c, m_link.get()), "3 0") << "Ch " << c;
    EXPECT_EQ(app.Ask("clearbuf 1 " + c, m_link.get()), "3") << "Ch " << c;
    EXPECT_EQ(app.Ask("clearerr 1 " + c, m_link.get()), "3") << "Ch " << c;
  }
  EXPECT_EQ(app.Ask("nulls 1 1", m_link.get()), "3 3 3 3 3 0 3 0") << "null out-pointers, TimeOut -1";
  EXPECT_EQ(app.Ask("config 1 2 0 0 0 0 4096 4096", m_link.get()), "0");
  // Status bit n on ID n: the condition takes IDs 1..8 only. No cycle runs, so the words stay.
  for (int id = 1; id <= 9; ++id) PokeStatus(id, static_cast<uint16_t>(1u << id));
  EXPECT_EQ(app.Ask("cond 1", nullptr), "0 510");
  EXPECT_EQ(app.Ask("close 1", m_link.get()), "0");
  EXPECT_EQ(app.Ask("check 1 1", m_link.get()), "2 0") << "closed";
  EXPECT_EQ(app.Ask("close 1", m_link.get()), "2");
}

TEST_F(VexaSio, FewerThanFourIdsCannotOpen) {
  Start("1,2,3");
  App app(m_folder);
  EXPECT_EQ(app.Ask("open 1", m_link.get()), "9");
}

TEST_F(VexaSio, ConfigOrsTheFourValuesAndPulsesBothStrobesThenStartsReception) {
  Start("1,2,3,4", "", "0002003FH");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  app.Send("config 1 1 5 8 16 32 100 100000");
  // The strobes stay set for TimeOutTimes × 10 ms (one line cycle per millisecond here).
  ASSERT_TRUE(CyclesUntil(app, [&] { return (OutWord(4) & 0x0840) == 0x0840; }));
  EXPECT_EQ(OutWord(4) & 0x3F, 0x3D);
  int cycles = 0;
  while ((OutWord(4) & 0x0840) != 0 && cycles < 1000) {
    m_link->RunCycles(1);
    ++cycles;
    app.AnswerWithin(false, 1);  // a millisecond per cycle
  }
  EXPECT_EQ(OutWord(4), 0x003D) << "the strobes cleared, the configuration kept";
  EXPECT_GE(cycles, 5) << "the strobes were held for about 10 ms";
  EXPECT_EQ(Describe().find("config 3Dh") != std::string::npos, true) << Describe();
  EXPECT_EQ(app.Answer(m_link.get()), "0");
  EXPECT_EQ(app.Ask("clearerr 1 1", m_link.get()), "0");
  EXPECT_EQ(app.Ask("close 1", m_link.get()), "0");
  const std::vector<std::string> log = SioLog();
  for (const char* wanted : {
           "**   SIO(1)--- VX_SIO_Open",
           "++     SIO(1): CheckInfo: MaxChan(1)",
           "++     SIO(1): CreateSemaphore: Receive Semaphore: OK: Ch(1)-Name(SIO(1)RcvSmph00)",
           "++     SIO(1): CreateSemaphore: Receive Thread Semaphore: OK: Ch(1)-Name(SIO(1)RcvThrdSmph00)",
           "++     SIO(1): CreateSemaphore: Send Semaphore: OK: Ch(1)-Name(SIO(1)SndSmph00)",
           "++     SIO(1): CreateSemaphore: RW Semaphore: OK: Ch(1)-Name(SIO(1)Smph00)",
           "++     SIO(1): CreateBuf: Receive Buffer: OK: Ch(1)-Size(4096)",
           "++     SIO(1): CreateBuf: Sned Buffer: OK: Ch(1)-Size(4096)",
           "++     SIO(1): CreateThrd: Receive Procces: OK: Ch(1)",
           "##    SIO(1) VX_SIO_Open End: Ret(0h)",
           "++     SIO(1): Config: Start: Ch(1)-Boud(5h)-Bit(8h)-Pariyt(10h)-Stop(20h)-RcvBuf(100)-SndBuf(100000)",
           "++     SIO(1): Config: Thread Start: Ch(1)",
           "++     SIO(1): Config: End: Ch(1)",
           "**   SIO(1) VX_SIO_Config: Ch(1)-Boud(5h)-Bit(8h)-Parity(10h)-Stop(20h)-RcvBuf(100)-SndBuf(100000): Ret(0h)",
           "==       SIO(1): VXSioRcvProc: Start Thread: Ch(1)",
           "==       SIO(1): loopRcv: Start: Ch(1)",
           "==       SIO(1): loopRcv: Loop: Ch(1)",
           "++     SIO(1): ClearError: Start: Ch(1)",
           "--      SIO(1): ClearError: Set DO: Ch(1)-Ctrl(83dh)",
           "--      SIO(1): ClearError: Set DO: Ch(1)-Ctrl(3dh)",
           "++     SIO(1): ClearError: End: Ch(1)",
           "##    SIO(1) VX_SIO_ClearError: Ch(1): Ret(0h)",
           "++     SIO(1): DestroyThrd: Receive Procces: Ch(1)-fWait(1)",
           "==       SIO(1): loopRcv: End: Ch(1)",
           "==       SIO(1): VXSioRcvProc: End Thread: Ch(1)",
           "++     SIO(1): DestroyBuf: Receive Buffer: Ch(1)",
           "++     SIO(1): DestroyBuf: Sned Buffer: Ch(1)",
           "++     SIO(1): DestroySemaphore: Receive Semaphore: Ch(1)",
           "++     SIO(1): DestroySemaphore: Receive Thread Semaphore: Ch(1)",
           "++     SIO(1): DestroySemaphore: Send Semaphore: Ch(1)",
           "++     SIO(1): DestroySemaphore: RW Semaphore: Ch(1)",
           "##    SIO(1) VX_SIO_Close End: Ret(0h)",
       })
    EXPECT_TRUE(vexatest::Contains(log, wanted)) << wanted;
}

}  // namespace

namespace {

// ---- Sending ----

// Watches the control word every cycle (one per millisecond) until the application answers:
// the byte count field and data bytes of each send request.
struct Frames {
  std::vector<int> counts;
  std::string bytes;
};

TEST_F(VexaSio, PutDataBeforeConfigSendsThirteenBytesAsFramesOfSixSixAndOne) {
  Start("1,2,3,4");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  const std::string text = "Hello, link!!";
  app.Send("put 1 1 " + Hex(reinterpret_cast<const uint8_t*>(text.data()), 13) + " 0");
  Frames frames;
  bool requested = false;
  for (int i = 0; i < 5000 && !app.AnswerWithin(false, 1); ++i) {
    const uint16_t ctrl = OutWord(4);
    if ((ctrl & 0x8000) != 0 && !requested) {
      const int n = ctrl >> 8 & 7;
      frames.counts.push_back(n);
      for (int b = 0; b < n; ++b) frames.bytes += static_cast<char>(OutWord(1 + b / 2) >> (b % 2 * 8));
    }
    requested = (ctrl & 0x8000) != 0;
    m_link->RunCycles(1);
  }
  EXPECT_EQ(app.Answer(m_link.get()), "0 13");
  EXPECT_EQ(frames.counts, (std::vector<int>{6, 6, 1}));
  EXPECT_EQ(frames.bytes, text);
  EXPECT_EQ(OutWord(4) & 0x8000, 0) << "the request withdrawn";
  // The loopback holds the bytes; the first Config starts the receive thread, which takes them.
  EXPECT_EQ(app.Ask("check 1 1", m_link.get()), "0 0");
  EXPECT_EQ(app.Ask("config 1 1 0 0 0 0 4096 4096", m_link.get()), "0");
  ASSERT_TRUE(CyclesUntil(app, [&] { return Describe().find("received 13") != std::string::npos; }));
  EXPECT_EQ(Head(app.Ask("get 1 1 13 0", m_link.get())), "0 13");
  EXPECT_EQ(app.Ask("close 1", m_link.get()), "0");
}

// A block longer than the send FIFO goes whole, in pieces; RetLength is what the unit
// acknowledged, also when a frame fails.
TEST_F(VexaSio, RetLengthIsWhatWentOverTheLink) {
  Start("1,2,3,4", "Mode1=none\n");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  const std::vector<uint8_t> block = Stream(7, 5000);
  EXPECT_EQ(app.Ask("put 1 1 " + Hex(block.data(), 5000) + " 0", m_link.get()), "0 5000")
      << "longer than the send FIFO (4096)";
  EXPECT_NE(Describe().find("sent 5000 "), std::string::npos) << Describe();

  // A send error after some frames: 0x10 with the bytes acknowledged before it.
  app.Send("put 1 1 " + Hex(block.data(), 600) + " 0");
  for (int i = 0; i < 40; ++i) m_link->RunCycles(1), app.AnswerWithin(false, 1);
  Set("senderror1", "on");
  const std::string answer = app.Answer(m_link.get());
  const std::string describe = Describe();
  const size_t at = describe.find("sent ") + 5;
  const long sentTotal = std::stol(describe.substr(at));
  EXPECT_EQ(answer, "16 " + std::to_string(sentTotal - 5000)) << describe;
  EXPECT_GT(sentTotal - 5000, 0);

  // A unit that does not answer: 0x20 after TimeOutTimes × 100 ms, nothing counted; a TimeOut
  // of the caller ends the wait for the previous acknowledge to clear with 0x11.
  Set("senderror1", "off");
  EXPECT_EQ(app.Ask("clearerr 1 1", m_link.get()), "0");
  Set("silent", "on");
  EXPECT_EQ(app.Ask("put 1 1 414243 0", m_link.get()), "32 0");
  EXPECT_EQ(app.Ask("close 1", m_link.get()), "0");
}

// ---- Receiving ----

TEST_F(VexaSio, GetDataWaitsForItsLengthAnErrorTheTimeOutOrClose) {
  Start("1,2,3,4");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("config 1 1 0 0 0 0 4096 4096", m_link.get()), "0");

  // TimeOut 50 with 4 bytes there: 0x11 after about 50 ms with the 4 bytes.
  ASSERT_EQ(app.Ask("put 1 1 01020304 0", m_link.get()), "0 4");
  ASSERT_TRUE(CyclesUntil(app, [&] { return app.Ask("check 1 1", nullptr) == "0 4"; }));
  std::string answer = app.Ask("get 1 1 10 50", m_link.get());
  EXPECT_EQ(Head(answer), "17 4");
  EXPECT_EQ(BytesOf(answer), "01020304");
  EXPECT_GE(MsOf(answer), 50);
  EXPECT_LT(MsOf(answer), 1000);

  // TimeOut 0: not before the 10th byte.
  app.Send("bg get 1 1 10 0");
  ASSERT_EQ(app.Ask("put 1 1 111213141516171819 0", m_link.get()), "0 9");
  ASSERT_TRUE(CyclesUntil(app, [&] { return app.Ask("check 1 1", nullptr) == "0 9"; }));
  // No cycle runs for longer than the acknowledge wait (100 ms): a frame whose acknowledge the
  // unit has not seen yet must still be taken once only.
  EXPECT_FALSE(app.AnswerWithin(true, 150)) << "9 of 10 bytes";
  ASSERT_EQ(app.Ask("put 1 1 1a1b 0", m_link.get()), "0 2");
  answer = app.Background(m_link.get());
  EXPECT_EQ(Head(answer), "0 10");
  EXPECT_EQ(BytesOf(answer), "1112131415161718191a");
  EXPECT_EQ(app.Ask("check 1 1", m_link.get()), "0 1") << "the 11th byte stays";
  EXPECT_EQ(app.Ask("clearbuf 1 1", m_link.get()), "0");

  // TimeOut 0 and a receive error: 0x10 at once with what had arrived.
  app.Send("bg get 1 1 10 0");
  ASSERT_EQ(app.Ask("put 1 1 212223 0", m_link.get()), "0 3");
  ASSERT_TRUE(CyclesUntil(app, [&] { return app.Ask("check 1 1", nullptr) == "0 3"; }));
  Set("rcverror1", "off");  // the setting alone; the bit comes on below
  Set("rcverror1", "on");
  answer = app.Background(m_link.get());
  EXPECT_EQ(Head(answer), "16 3");
  EXPECT_EQ(BytesOf(answer), "212223");
  Set("rcverror1", "off");
  EXPECT_EQ(app.Ask("clearerr 1 1", m_link.get()), "0");
  // The receive thread sees the bit cleared: GetData waits again.
  ASSERT_EQ(app.Ask("put 1 1 31 0", m_link.get()), "0 1");
  EXPECT_EQ(Head(app.Ask("get 1 1 1 0", m_link.get())), "0 1");

  // TimeOut 0 and Close from another thread: 0x11.
  app.Send("bg get 1 1 10 0");
  EXPECT_FALSE(app.AnswerWithin(true, 100));
  EXPECT_EQ(app.Ask("close 1", m_link.get()), "0");
  EXPECT_EQ(Head(app.Background(m_link.get())), "17 0");
}

TEST_F(VexaSio, ReceiveErrorMidStreamGivesTheBytesBeforeIt) {
  Start("1,2,3,4");
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("config 1 1 0 0 0 0 4096 4096", m_link.get()), "0");
  app.Send("bg get 1 1 3000 0");
  app.Send("bg putstream 1 1 11 3000 3000");
  int32_t size = 0;
  ASSERT_TRUE(CyclesUntil(app, [&] {
    const std::string a = app.Ask("check 1 1", nullptr);
    size = std::stoi(a.substr(2));
    return size >= 300;
  }));
  Set("rcverror1", "on");
  const std::string got = app.Background(m_link.get());
  const std::string put = app.Background(m_link.get());
  const std::string& answer = got.rfind("16 ", 0) == 0 ? got : put;
  ASSERT_EQ(answer.substr(0, 3), "16 ") << got << " / " << put;
  const int n = std::stoi(answer.substr(3));
  EXPECT_GE(n, size);
  EXPECT_LT(n, 3000);
  const std::vector<uint8_t> stream = Stream(11, 3000);
  EXPECT_EQ(BytesOf(answer), Hex(stream.data(), n)) << "the bytes before the error, in order";
  EXPECT_EQ(app.Ask("close 1", m_link.get()), "0");
}

// ---- Several processes ----

TEST_F(VexaSio, SecondProcessSharesTheReceivedBytesAndClearBuffer) {
  Start("1,2,3,4");
  App a(m_folder), b(m_folder);
  ASSERT_EQ(a.Ask("open 1", m_link.get()), "0");
  ASSERT_EQ(b.Ask("open 1", m_link.get()), "0");
  ASSERT_EQ(a.Ask("config 1 1 0 0 0 0 4096 4096", m_link.get()), "0");
  ASSERT_EQ(a.Ask("put 1 1 0102030405060708 0", m_link.get()), "0 8");
  ASSERT_TRUE(CyclesUntil(a, [&] { return a.Ask("check 1 1", nullptr) == "0 8"; }));
  EXPECT_EQ(b.Ask("check 1 1", m_link.get()), "0 8") << "the same FIFO";
  const std::string three = b.Ask("get 1 1 3 0", m_link.get());
  EXPECT_EQ(Head(three), "0 3");
  EXPECT_EQ(BytesOf(three), "010203");
  EXPECT_EQ(a.Ask("check 1 1", m_link.get()), "0 5");
  EXPECT_EQ(b.Ask("clearbuf 1 1", m_link.get()), "0");
  EXPECT_EQ(a.Ask("check 1 1", m_link.get()), "0 0");
  EXPECT_EQ(b.Ask("check 1 1", m_link.get()), "0 0");
  // Config from one process resizes the FIFO for both; b's bytes stay b's to read as well.
  ASSERT_EQ(b.Ask("config 1 1 0 0 0 0 40960 4096", m_link.get()), "0");
  ASSERT_EQ(b.Ask("put 1 1 aabb 0", m_link.get()), "0 2");
  ASSERT_TRUE(CyclesUntil(a, [&] { return a.Ask("check 1 1", nullptr) == "0 2"; }));
  EXPECT_EQ(BytesOf(a.Ask("get 1 1 2 0", m_link.get())), "aabb");
  EXPECT_EQ(a.Ask("close 1", m_link.get()), "0");
  EXPECT_EQ(b.Ask("close 1", m_link.get()), "0");
}

// A random stream through the loopback of one channel while the link runs at 1 ms: one
// process sends it with PutData, another reads it with GetData, and both run a receive thread
// on the channel, so the frames are shared out between the two threads. The loopback holds a
// frame's send acknowledge while its buffer is full, so a receive thread kept off the processor
// delays the sender: TimeOutTimes 10 (1 s acknowledge wait) keeps a busy machine from failing
// the stream with 0x20.
TEST_F(VexaSio, RandomStreamArrivesWholeWithTwoReceiveThreads) {
  constexpr long kBytes = 1 << 20;
  Start("1,2,3,4", "", "", 10);
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  App a(m_folder), b(m_folder);
  ASSERT_EQ(a.Ask("open 1", nullptr), "0");
  ASSERT_EQ(b.Ask("open 1", nullptr), "0");
  ASSERT_EQ(a.Ask("config 1 1 0 0 0 0 40960 40960", nullptr), "0");
  ASSERT_EQ(b.Ask("config 1 1 0 0 0 0 40960 40960", nullptr), "0");
  b.Send("bg getstream 1 1 99 " + std::to_string(kBytes) + " 1000");
  a.Send("bg putstream 1 1 99 " + std::to_string(kBytes) + " 40960");
  EXPECT_EQ(a.Background(nullptr), "0 " + std::to_string(kBytes));
  EXPECT_EQ(b.Background(nullptr), "0 " + std::to_string(kBytes) + " 0") << "every byte once, in order";
  EXPECT_EQ(a.Ask("check 1 1", nullptr), "0 0") << "no byte doubled";
  EXPECT_EQ(a.Ask("close 1", nullptr), "0");
  EXPECT_EQ(b.Ask("close 1", nullptr), "0");
  m_link->Stop();
}

// A terminal program on the simulator's pseudo-terminal of channel 1 exchanges a line with the
// application.
TEST_F(VexaSio, TerminalProgramOnThePtyExchangesALine) {
  Start("1,2,3,4", "Mode1=pty\n");
  const std::string describe = Describe();
  const size_t at = describe.find("pty /dev/");
  ASSERT_NE(at, std::string::npos) << describe;
  const std::string pty = describe.substr(at + 4, describe.find(' ', at + 4) - at - 4);
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", nullptr), "0");
  ASSERT_EQ(app.Ask("config 1 1 0 0 0 0 4096 4096", nullptr), "0");
  testutil::ChildProcess terminal("/usr/bin/socat", {"-", pty + ",rawer"}, true);
  ASSERT_TRUE(terminal.Started());
  const std::string hello = "hello from the terminal\n";
  terminal.Send(hello);
  const std::string got = app.Ask("get 1 1 " + std::to_string(hello.size()) + " 5000", nullptr);
  EXPECT_EQ(Head(got), "0 " + std::to_string(hello.size()));
  EXPECT_EQ(BytesOf(got), Hex(reinterpret_cast<const uint8_t*>(hello.data()), static_cast<int>(hello.size())));
  const std::string reply = "reply from the application\n";
  EXPECT_EQ(app.Ask("put 1 1 " + Hex(reinterpret_cast<const uint8_t*>(reply.data()), static_cast<int>(reply.size())) +
                        " 5000",
                    nullptr),
            "0 " + std::to_string(reply.size()));
  EXPECT_TRUE(terminal.WaitFor(reply)) << terminal.OutputSoFar();
  terminal.CloseStdin();
  terminal.KillHard();
  terminal.Wait();
  EXPECT_EQ(app.Ask("close 1", nullptr), "0");
  m_link->Stop();
}

// ---- Unload ----

// Applications that open the unit, configure it (so its receive threads run) and end without
// Close, many times: by unloading libVexa, or by exit() with the library loaded. Each time the
// receive threads have ended before the library is gone (the sanitize build runs this under
// ASan).
TEST_F(VexaSio, ExitWithoutCloseEndsTheReceiveThreadsFirst) {
  Start("1,2,3,4,5,6,7,8", "", "0002003FH");
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    for (int way = 0; way < 2; ++way) {
      vexatest::VexaChild child(m_folder, [way](void* lib, const auto& report, const auto&) {
        const uint32_t open = VX(lib, VX_SIO_Open)(1);
        const uint32_t c1 = VX(lib, VX_SIO_Config)(1, 1, 0, 0, 0, 0, 4096, 4096);
        const uint32_t c2 = VX(lib, VX_SIO_Config)(1, 2, 0, 0, 0, 0, 4096, 4096);
        report(vexatest::Nums({open, c1, c2}));
        if (way == 1) std::exit(0);  // the library's unload runs from exit
      });
      EXPECT_EQ(child.Next(), "0 0 0");
      EXPECT_EQ(child.Wait(), 0) << "round " << round << " way " << way;
    }
  }
  m_link->Stop();
  int started = 0, ended = 0;
  for (const std::string& line : SioLog()) {
    started += line.find("VXSioRcvProc: Start Thread") != std::string::npos;
    ended += line.find("VXSioRcvProc: End Thread") != std::string::npos;
  }
  EXPECT_EQ(started, kRounds * 2 * 2);
  EXPECT_EQ(ended, started) << "every receive thread ended before the library was unloaded";
}

}  // namespace
