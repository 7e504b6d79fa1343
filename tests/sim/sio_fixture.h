// The serial unit's test application and fixture: applications are children that load libVexa
// and run one VX_SIO_ export per request (or one in a thread of their own); the test steps the
// link one cycle per millisecond while it waits for an answer, or lets the link's cycle thread
// run for the long streams.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sim/link.h"
#include "tests/sim/request_app.h"
#include "tests/sim/sim_test_util.h"
#include "tests/sim/unit_link_fixture.h"
#include "tests/vexa/vexa_child.h"

namespace siotest {

using simtest::NowMs;
constexpr int32_t kRetMark = -7;    // what RetLength and Size hold before a call
// A stream reader gives up (0x11) when no piece arrives for this long, so a stalled stream
// fails the test instead of leaving the reader waiting.
constexpr int32_t kStreamWaitMs = 30000;

inline std::string Hex(const uint8_t* bytes, int n) {
  std::string s;
  char two[3];
  for (int i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    s += two;
  }
  return s.empty() ? "-" : s;
}

inline std::vector<uint8_t> Unhex(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The bytes of a random stream: the same seed gives the same bytes in every process.
inline std::vector<uint8_t> Stream(uint32_t seed, size_t n) {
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
//                                        (each with a TimeOut of kStreamWaitMs)
//   blocks U CH SEED MS MAXLEN        -> blocks short garbled failed slowest: for MS milliseconds
//                                        (one block at least), blocks of 1..MAXLEN stream bytes,
//                                        each sent by PutData and read back by GetData, both with
//                                        a TimeOut of 3 s; blocks that came back short, blocks
//                                        with a byte that was not the one sent, blocks whose
//                                        PutData or GetData failed, and the longest GetData in ms
//   nulls U CH                        -> results of PutData, GetData and CheckBuffer with null
//                                        out-pointers, and of PutData/GetData with TimeOut -1
inline std::string SioAnswer(void* lib, const std::string& request) {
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
    return vexatest::Nums(
        {VX(lib, VX_SIO_Config)(unit, ch, static_cast<int32_t>(c), static_cast<int32_t>(d), static_cast<int32_t>(e),
                                static_cast<int32_t>(f), static_cast<int32_t>(g), static_cast<int32_t>(h))});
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
    const uint32_t r =
        VX(lib, VX_SIO_GetData)(unit, ch, bytes.data(), static_cast<int32_t>(c), &ret, static_cast<int32_t>(d));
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
      r = get(unit, ch, piece.data(), n, &ret, kStreamWaitMs);
      for (int32_t i = 0; i < ret; ++i) wrong += piece[i] != expected[got + i];
      got += static_cast<size_t>(ret);
    }
    return vexatest::Nums({r, static_cast<long long>(got), static_cast<long long>(wrong)});
  }
  if (name == "blocks") {
    std::mt19937 gen(static_cast<uint32_t>(c));
    const int64_t end = NowMs() + d;
    long blocks = 0, shortBlocks = 0, garbled = 0, failed = 0;
    int64_t slowest = 0;
    do {
      const int32_t n = 1 + static_cast<int32_t>(gen() % static_cast<uint32_t>(e));
      const std::vector<uint8_t> sent = Stream(gen(), static_cast<size_t>(n));
      std::vector<uint8_t> got(static_cast<size_t>(n));
      int32_t put = 0;
      const uint32_t r1 = VX(lib, VX_SIO_PutData)(unit, ch, sent.data(), n, &put, 3000);
      const int64_t start = NowMs();
      const uint32_t r2 = VX(lib, VX_SIO_GetData)(unit, ch, got.data(), n, &ret, 3000);
      slowest = std::max(slowest, NowMs() - start);
      ++blocks;
      shortBlocks += ret < n;
      garbled += ret < 0 || ret > n || !std::equal(got.begin(), got.begin() + std::clamp(ret, 0, n), sent.begin());
      failed += r1 != VX_OK || r2 != VX_OK || put != n;
    } while (NowMs() < end);
    return std::to_string(blocks) + " " + std::to_string(shortBlocks) + " " + std::to_string(garbled) + " " +
           std::to_string(failed) + " " + std::to_string(slowest);
  }
  if (name == "nulls") {
    uint8_t bytes[4] = {1, 2, 3, 4};
    return vexatest::Nums({VX(lib, VX_SIO_PutData)(unit, ch, bytes, 4, nullptr, 0),
                           VX(lib, VX_SIO_GetData)(unit, ch, bytes, 4, nullptr, 0),
                           VX(lib, VX_SIO_CheckBuffer)(unit, ch, nullptr), VX(lib, VX_SIO_GetCondition)(unit, nullptr),
                           VX(lib, VX_SIO_PutData)(unit, ch, bytes, 4, &ret, -1), ret,
                           VX(lib, VX_SIO_GetData)(unit, ch, bytes, 4, &ret, -1), ret});
  }
  return "unknown request " + name;
}

VEXA_CHILD_BODY(SioApplication) { simtest::AnswerRequests(lib, io, &SioAnswer); }

class App {
 public:
  explicit App(const vexatest::TempFolder& folder) : m_app(folder, "SioApplication") {}

  // Ends the application at once (SIGKILL); its exit status is then not checked.
  void Kill() { m_app.Kill(); }

  void Send(const std::string& request) { m_app.Send(request); }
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
  void Collect(int ms) {
    std::string answer;
    if (!m_app.NextWithin(ms, &answer)) return;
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

  simtest::RequestApp m_app;
  std::deque<std::string> m_fg, m_bg;
};

// The first two fields of an answer ("r retLength").
inline std::string Head(const std::string& answer) {
  const size_t first = answer.find(' ');
  const size_t second = first == std::string::npos ? first : answer.find(' ', first + 1);
  return answer.substr(0, second);
}
// The hex bytes of a get answer.
inline std::string BytesOf(const std::string& answer) {
  const size_t first = answer.find(' ');
  const size_t second = answer.find(' ', first + 1);
  const size_t third = answer.find(' ', second + 1);
  return answer.substr(second + 1, third - second - 1);
}
inline int MsOf(const std::string& answer) { return std::stoi(answer.substr(answer.rfind(' ') + 1)); }

class VexaSio : public simtest::UnitLinkTest {
 protected:
  // SIO_1 on board 1 line 2 with the given IDs (line 2 started up to ID 16), its VexaSim.ini
  // section body, TimeOutTimes of line 2 and the log level; then the link (not running).
  void Start(const std::string& ids, const std::string& sim = "", const std::string& logLevel = "",
             int timeOutTimes = 1) {
    OpenLink("[VEXA]\r\nBoard=1\r\n[BOARD_1]\r\nKind=VX20Mst\r\nLineMax=2\r\nStlMax_1=8\r\n"
             "StlMax_2=16\r\nTimeOutTimes_2=" +
                 std::to_string(timeOutTimes) + "\r\n[SIO_1]\r\nKind=SIO\r\nBoard=1\r\nLine=2\r\nId=" + ids + "\r\n",
             "[SIO_1]\n" + sim, logLevel);
  }
  void Set(const std::string& key, const std::string& value) { SetUnit("SIO_1", key, value); }
  std::string Describe() {
    std::string text, error;
    EXPECT_TRUE(m_link->DescribeUnit("SIO_1", &text, &error)) << error;
    return text;
  }
  void PokeIn(int id, uint16_t w) { Poke(wire::kAreaInput, id, w); }
  void PokeStatus(int id, uint16_t w) { Poke(wire::kAreaStatus, id, w); }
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
  std::vector<std::string> SioLog() { return UnitLog("SIO"); }
};

}  // namespace siotest
