// Every unit kind through libVexa against the link. An application child process loads libVexa
// and runs the exports the test asks for, one at a time; the test steps the link by hand between
// them, so a wait for a reply is counted in link cycles. Kinds whose unit class libVexa does not
// build yet are driven through VX_InData/VX_OutData by a master-side helper per kind that runs
// the handshake the way the library's unit class does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/link.h"
#include "tests/sim/request_app.h"
#include "tests/sim/sim_test_util.h"
#include "tests/vexa/vexa_child.h"

namespace {

constexpr int kBoard = 1;
constexpr int kLine = 2;  // units sit on line 2, so a wrong line window shows
constexpr uint32_t kWindow = 2048;
// Cycles a master waits for a reply: the library's 200 ms time-out at a 1 ms link cycle.
constexpr int kReplyCycles = 200;
const char kTimeout[] = "timeout";

std::string Hex(uint16_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", word);
  return text;
}

// The application side: libVexa loaded in a child that runs one request per line ("in AREA ID",
// "out AREA ID WORD", "dio_open UNIT", "dio_close UNIT", "dio_out UNIT WORD", "dio_in UNIT") and
// answers each with the export's result and the word it read.
std::string KindsAnswer(void* lib, const std::string& request) {
  const simtest::RequestWords w = simtest::Split(request);
  const long a = w.n[0], b = w.n[1], c = w.n[2];
  const int ia = static_cast<int>(a), ib = static_cast<int>(b);
  uint16_t word = 0;
  uint32_t r = 0xFFFF;
  if (w.op == "in") r = VX(lib, VX_InData)(kBoard, kLine, ia, ib, &word);
  if (w.op == "out") r = VX(lib, VX_OutData)(kBoard, kLine, ia, ib, static_cast<uint16_t>(c));
  if (w.op == "dio_open") r = VX(lib, VX_DIO_Open)(ia);
  if (w.op == "dio_close") r = VX(lib, VX_DIO_Close)(ia);
  if (w.op == "dio_out") r = VX(lib, VX_DIO_OutData)(ia, ib);
  if (w.op == "dio_in") r = VX(lib, VX_DIO_InData)(ia, &word);
  return vexatest::Nums({r, word});
}

VEXA_CHILD_BODY(KindsApplication) { simtest::AnswerRequests(lib, io, &KindsAnswer); }

class Master {
 public:
  Master(const vexatest::TempFolder& folder, sim::Link& link) : m_app(folder, "KindsApplication"), m_link(link) {}

  // Runs a request in the application; the export must succeed. The word it read.
  uint16_t Call(const std::string& request) {
    m_app.Send(request);
    unsigned long r = 0, word = 0;
    const std::string answer = m_app.Next();
    EXPECT_EQ(std::sscanf(answer.c_str(), "%lu %lu", &r, &word), 2) << request << ": " << answer;
    EXPECT_EQ(r, 0u) << request;
    return static_cast<uint16_t>(word);
  }
  uint16_t In(int id) { return Call("in 128 " + std::to_string(id)); }
  uint16_t OutWord(int id) { return Call("in 64 " + std::to_string(id)); }
  void Out(int id, uint16_t word) { Call("out 64 " + std::to_string(id) + " " + std::to_string(word)); }

  // Steps the link one cycle at a time until done() holds; false when it still does not after
  // kReplyCycles cycles.
  bool Await(const std::function<bool()>& done) {
    for (int cycle = 0;; ++cycle) {
      if (done()) return true;
      if (cycle == kReplyCycles) return false;
      if (!m_link.RunCycles(1)) return false;
    }
  }

 private:
  simtest::RequestApp m_app;
  sim::Link& m_link;
};

// ---- Master side of each handshake ----

// Digital unit through the VX_DIO exports: writes the outputs and waits for the inputs to follow
// (the unit loops them back).
std::string DioLoopback(Master& m, int unit, uint16_t word) {
  m.Call("dio_out " + std::to_string(unit) + " " + std::to_string(word));
  uint16_t in = 0;
  if (!m.Await([&] { return (in = m.Call("dio_in " + std::to_string(unit))) == word; })) return kTimeout;
  return Hex(in);
}

// Analog channel command: keep the data word, write code and parameter, wait for the reply with
// the same code in bits 13..15, restore the data word and wait for the unit to leave command mode.
std::string AdaCommand(Master& m, int id, uint16_t cmd, uint16_t para) {
  const uint16_t code = cmd & 0xE000;
  const uint16_t keep = m.OutWord(id);
  m.Out(id, static_cast<uint16_t>(cmd | (para & 0x0FFF)));
  uint16_t reply = 0;
  const bool answered = m.Await([&] { return ((reply = m.In(id)) & 0xE000) == code; });
  m.Out(id, keep);
  if (!answered) return kTimeout;
  if (!m.Await([&] { return (m.In(id) & 0xE000) == 0; })) return "stays in command mode";
  return Hex(reply);
}

// Compact analog input select: bits 12..13 channel (0-based), bit 14 filter; the answer echoes
// bits 12..14 over the input value.
std::string AdacSelect(Master& m, int id, int channel, bool filter) {
  const uint16_t select = static_cast<uint16_t>((filter ? 0x4000 : 0) | (channel & 3) << 12);
  m.Out(id, select);
  uint16_t word = 0;
  if (!m.Await([&] { return ((word = m.In(id)) & 0x7000) == select; })) return kTimeout;
  return Hex(word);
}

// Compact analog output write: value in bits 4..15, channel (0-based) in bit 3; the answer
// carries the channel in bit 1.
std::string AdacWrite(Master& m, int id, int channel, uint16_t value) {
  m.Out(id, static_cast<uint16_t>(value << 4 | (channel & 1) << 3));
  uint16_t word = 0;
  if (!m.Await([&] { return ((word = m.In(id)) >> 1 & 1) == (channel & 1); })) return kTimeout;
  return Hex(word);
}

// Encoder command on the channel at ids (two IDs: 16-bit data, three: 32-bit): parameter first,
// code last; wait for the code with bit 7 set in the status low byte, then read status and data
// (32 bits as high, low, high again until both high words agree).
std::string EncCommand(Master& m, const std::vector<int>& ids, uint16_t cmd, int32_t para) {
  const bool wide = ids.size() == 3;
  if (wide) {
    m.Out(ids[1], static_cast<uint16_t>(para >> 16));
    m.Out(ids[2], static_cast<uint16_t>(para));
  } else {
    m.Out(ids[1], static_cast<uint16_t>(para));
  }
  m.Out(ids[0], cmd & 0xFF);
  const uint16_t ack = (cmd & 0xFF) | 0x80;
  if (!m.Await([&] { return (m.In(ids[0]) & 0xFF) == ack; })) return kTimeout;
  const uint16_t status = m.In(ids[0]);
  int32_t data = 0;
  if (!wide) {
    data = static_cast<int16_t>(m.In(ids[1]));
  } else {
    uint16_t high = 0, low = 0;
    if (!m.Await([&] {
          high = m.In(ids[1]);
          low = m.In(ids[2]);
          return m.In(ids[1]) == high;
        }))
      return "torn data";
    data = static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | low);
  }
  return Hex(status) + " " + std::to_string(data);
}

// Axis command on the JNo at ids (command, high, low): the pair code advances 1, 2, 3, 1 ... and
// goes into bits 14..15 of the parameters (written first) and of the command word (last). The
// reply carries the pair code (0 for the read commands) in status bits 2..3 and in bits 14..15
// of both data words; JData is 28 bits, sign-extended.
std::string AxsaCommand(Master& m, const std::vector<int>& ids, int* pair, int cmd, int func, int32_t para,
                        bool readsWithPairZero = false) {
  *pair = *pair % 3 + 1;
  const uint16_t p = static_cast<uint16_t>(*pair << 14);
  m.Out(ids[1], static_cast<uint16_t>(((para >> 14) & 0x3FFF) | p));
  m.Out(ids[2], static_cast<uint16_t>((para & 0x3FFF) | p));
  m.Out(ids[0], static_cast<uint16_t>((cmd | (func & 0x1F) << 8) | p));
  const int expect = readsWithPairZero ? 0 : *pair;
  uint16_t status = 0, high = 0, low = 0;
  const bool replied = m.Await([&] {
    status = m.In(ids[0]);
    if ((status >> 2 & 3) != expect) return false;
    high = m.In(ids[1]);
    low = m.In(ids[2]);
    return expect != 0 ? (high >> 14) == expect && (low >> 14) == expect : (high >> 14) == (low >> 14);
  });
  if (!replied) return kTimeout;
  uint32_t data = static_cast<uint32_t>(high & 0x3FFF) << 14 | (low & 0x3FFF);
  if (data & 0x08000000u) data |= 0xF0000000u;
  return "pair " + std::to_string(*pair) + " " + Hex(status) + " " + std::to_string(static_cast<int32_t>(data));
}

// Serial channel at ids (three data words, control/status): frames of up to 6 bytes, each with
// its count in control bits 8..10 and the send request (bit 15) until the unit acknowledges
// (status bit 15) or reports a send error (bit 12). The sizes of the frames sent.
std::string SioSend(Master& m, const std::vector<int>& ids, const std::string& bytes) {
  const int ctrl = ids[3];
  std::string frames = "sent";
  m.Out(ctrl, m.OutWord(ctrl) & 0x7FFF);
  for (size_t at = 0; at < bytes.size(); at += 6) {
    if (!m.Await([&] { return (m.In(ctrl) & 0x8000) == 0; })) return kTimeout;
    const size_t n = std::min<size_t>(6, bytes.size() - at);
    for (size_t k = 0; k < 3; ++k) {
      const auto byte = [&](size_t i) { return i < n ? static_cast<uint8_t>(bytes[at + i]) : 0; };
      m.Out(ids[k], static_cast<uint16_t>(byte(2 * k) | byte(2 * k + 1) << 8));
    }
    m.Out(ctrl, static_cast<uint16_t>((m.OutWord(ctrl) & 0xF8FF) | n << 8));
    m.Out(ctrl, m.OutWord(ctrl) | 0x8000);
    uint16_t status = 0;
    const bool answered = m.Await([&] { return ((status = m.In(ctrl)) & 0x9000) != 0; });
    m.Out(ctrl, m.OutWord(ctrl) & 0x7FFF);
    if (!answered) return kTimeout;
    if (status & 0x1000) return frames + " send error";
    frames += " " + std::to_string(n);
  }
  return frames;
}

// Takes frames until `want` bytes arrived: data ready (status bit 14) with the count in bits
// 8..10, then the receive acknowledge (control bit 14) until the unit clears data ready. The frame
// sizes and the bytes.
std::string SioReceive(Master& m, const std::vector<int>& ids, size_t want) {
  const int ctrl = ids[3];
  std::string frames = "received", bytes;
  while (bytes.size() < want) {
    uint16_t status = 0;
    if (!m.Await([&] { return ((status = m.In(ctrl)) & 0x4000) != 0; })) return kTimeout;
    const size_t n = std::min<size_t>(6, status >> 8 & 7);
    for (size_t i = 0; i < n; ++i) bytes += static_cast<char>(m.In(ids[i / 2]) >> (i % 2 * 8));
    frames += " " + std::to_string(n);
    m.Out(ctrl, m.OutWord(ctrl) | 0x4000);
    const bool cleared = m.Await([&] { return (m.In(ctrl) & 0x4000) == 0; });
    m.Out(ctrl, m.OutWord(ctrl) & 0xBFFF);
    if (!cleared) return "data ready stays";
  }
  return frames + " '" + bytes + "'";
}

// ---- The cases ----

struct KindCase {
  const char* name;
  simtest::UnitLine unit;                                  // on board 1, line 2
  std::string simIni;                                      // the unit's VexaSim.ini section body
  std::function<std::vector<std::string>(Master&)> steps;  // what the master saw, step by step
  std::vector<std::string> expected;
  // What the master sees when nothing answers (the unit is silent or its line stopped) where
  // that is not a time-out at every step.
  std::vector<std::string> noReply = {};
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

const std::vector<int> kEncIds{5, 6};
const std::vector<int> kEncaIds{6, 7, 8};
const std::vector<int> kAxsaIds{2, 3, 4};
const std::vector<int> kSioIds{5, 6, 7, 8};

// Every unit answers three cycles late (Delay=3), so a master that takes the previous answer
// for the reply to its command shows here.
const KindCase kCases[] = {
    {"Dio",
     {"DIO_1", kBoard, kLine, "7"},
     "Loopback=on\n",
     [](Master& m) {
       m.Call("dio_open 1");
       std::vector<std::string> seen{DioLoopback(m, 1, 0x5AA5), DioLoopback(m, 1, 0x0001)};
       m.Call("dio_close 1");
       return seen;
     },
     {"5AA5", "0001"}},
    {"Ada",
     {"ADA_1", kBoard, kLine, "2,3"},
     "Delay=3\nVersion=0x0123\nInput2=0x456\nInRange2=3\nOutRange2=5\nFilter2=0x35\n",
     [](Master& m) {
       m.Out(3, 0x0ABC);  // channel 2's analog output, the data word its commands restore
       return std::vector<std::string>{AdaCommand(m, 2, 0xE000, 0),                                // version, channel 1
                                       AdaCommand(m, 3, 0x4000, 0),                                // input settings
                                       AdaCommand(m, 3, 0x8000, 0xF4),                             // set filter
                                       AdaCommand(m, 3, 0x4000, 0), AdaCommand(m, 3, 0x6000, 0)};  // output range
     },
     {"E123", "4335", "80F4", "43F4", "6500"}},
    {"Adac",
     {"ADAC_1", kBoard, kLine, "4"},
     "Delay=3\nInput1=0x111\nInput2=0x222\nInput3=0x333\nInput4=0x444\n",
     [](Master& m) {
       return std::vector<std::string>{AdacSelect(m, 4, 2, true), AdacSelect(m, 4, 1, false),
                                       AdacSelect(m, 4, 3, true), AdacSelect(m, 4, 0, false),
                                       AdacWrite(m, 4, 1, 0x5A5), AdacWrite(m, 4, 0, 0x123)};
     },
     {"6333", "1222", "7444", "0111", "0002", "0000"},
     // The select of input 1 without filter and a write to output 1 are answered by an input word
     // that may read 0: against a unit that never wrote its input word the master cannot tell.
     {kTimeout, kTimeout, kTimeout, "0000", kTimeout, "0000"}},
    {"Enc",
     {"ENC_1", kBoard, kLine, "5,6", "ENC"},
     "Delay=3\nCounter=0x1234\n",
     [](Master& m) {
       return std::vector<std::string>{EncCommand(m, kEncIds, 0x101, 0),  // read counter; bit 8 not sent
                                       EncCommand(m, kEncIds, 0x02, -2),  // preset
                                       EncCommand(m, kEncIds, 0x05, 0),   // read rate
                                       EncCommand(m, kEncIds, 0x03, 7),   // set rate
                                       EncCommand(m, kEncIds, 0x7F, 0)};  // not understood
     },
     {"0081 4660", "0082 -2", "0085 0", "0083 7", "01FF 7"}},
    {"Enca",
     {"ENC_1", kBoard, kLine, "6,7,8", "ENCA"},
     "Delay=3\nCounter=0x12345678\n",
     [](Master& m) {
       return std::vector<std::string>{EncCommand(m, kEncaIds, 0x01, 0), EncCommand(m, kEncaIds, 0x02, -2),
                                       EncCommand(m, kEncaIds, 0x04, 0),  // clear
                                       EncCommand(m, kEncaIds, 0x82, 0x00012345)};
     },
     {"0081 305419896", "0082 -2", "0084 0", "0082 74565"}},
    {"Axsa",
     {"AXSA_1", kBoard, kLine, "2,3,4"},
     "Delay=3\nSpeed=1\n",
     [](Master& m) {
       int pair = 0;
       return std::vector<std::string>{
           AxsaCommand(m, kAxsaIds, &pair, 'P', 0, 1000),      // preset position
           AxsaCommand(m, kAxsaIds, &pair, 'V', 0, 0),         // speed 0: refused, JData the speed
           AxsaCommand(m, kAxsaIds, &pair, 'I', 0, -1500),     // move by: moving, JData the target
           AxsaCommand(m, kAxsaIds, &pair, 'A', 0, 2000),      // move to
           AxsaCommand(m, kAxsaIds, &pair, '!', 1, 0, true)};  // read the target: reply pair 0
     },
     {"pair 1 0004 1000", "pair 2 000A 1", "pair 3 000D -500", "pair 1 0005 2000", "pair 2 0001 2000"},
     // A read command's reply carries pair code 0, as do the words of a unit that never answered.
     {kTimeout, kTimeout, kTimeout, kTimeout, "pair 2 0000 0"}},
    {"Sio",
     {"SIO_1", kBoard, kLine, "5,6,7,8"},
     "Delay=3\nMode=loopback\n",
     [](Master& m) {
       const std::string text = "Hello, link!!";  // 13 bytes: frames of 6, 6 and 1
       return std::vector<std::string>{SioSend(m, kSioIds, text), SioReceive(m, kSioIds, text.size())};
     },
     {"sent 6 6 1", "received 6 6 1 'Hello, link!!'"}},
};

class VexaKinds : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override {
    const KindCase& c = GetParam();
    m_folder.Write("Vexa.ini", simtest::VexaIni({"VX20Mst"}, {c.unit}));
    m_folder.Write("VexaSim.ini", "[" + c.unit.section + "]\n" + c.simIni);
    testutil::SetEnv("VEXA_RUNTIME_DIR", m_folder.runtime());
    std::string error;
    m_link = sim::Link::Open(m_folder.path(), {}, &error);
    ASSERT_TRUE(m_link) << error;
  }
  void TearDown() override { testutil::SetEnv("VEXA_RUNTIME_DIR", ""); }

  vexatest::TempFolder m_folder;
  std::unique_ptr<sim::Link> m_link;
};

INSTANTIATE_TEST_SUITE_P(Unit, VexaKinds, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(VexaKinds, MasterGetsTheRepliesOfTheHandshake) {
  Master master(m_folder, *m_link);
  EXPECT_EQ(GetParam().steps(master), GetParam().expected);
}

// Nothing answers while the unit is silent or its line is stopped: the master's waits end after
// kReplyCycles cycles.
std::vector<std::string> NoReply(const KindCase& c) {
  return c.noReply.empty() ? std::vector<std::string>(c.expected.size(), kTimeout) : c.noReply;
}

TEST_P(VexaKinds, SilentUnitTimesTheMasterOut) {
  std::string error;
  ASSERT_TRUE(m_link->Set(GetParam().unit.section, "silent", "on", &error)) << error;
  Master master(m_folder, *m_link);
  EXPECT_EQ(GetParam().steps(master), NoReply(GetParam()));
}

TEST_P(VexaKinds, StoppedLineTimesTheMasterOut) {
  Master master(m_folder, *m_link);
  master.Call("in 0 1");  // libVexa has loaded, and started the line
  ASSERT_EQ(m_link->BoardImage(kBoard).PeekWord(kWindow + wire::kSCR), 8);
  m_link->BoardImage(kBoard).PokeWord(kWindow + wire::kSCR, 0);
  EXPECT_EQ(GetParam().steps(master), NoReply(GetParam()));
}

}  // namespace
