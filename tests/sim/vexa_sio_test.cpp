// The serial unit through libVexa's VX_SIO_ exports against the link simulator.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sim/kill_storm.h"
#include "tests/sim/sio_fixture.h"

namespace {

using namespace siotest;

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
#ifndef _WIN32
  // Counted in cycles paced by millisecond waits; under Wine a wait for the child's output takes
  // 10 ms or more, so there the count says nothing about the time held.
  EXPECT_GE(cycles, 5) << "the strobes were held for about 10 ms";
#endif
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
           "**   SIO(1) VX_SIO_Config: Ch(1)-Boud(5h)-Bit(8h)-Parity(10h)-Stop(20h)-RcvBuf(100)-SndBuf(100000): "
           "Ret(0h)",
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
  const auto sent = [&] {
    const std::string d = Describe();
    return std::stol(d.substr(d.find("sent ") + 5));
  };
  ASSERT_TRUE(CyclesUntil(app, [&] { return sent() >= 5000 + 60; })) << "ten frames of the block went";
  Set("senderror1", "on");
  const std::string answer = app.Answer(m_link.get());
  const long sentTotal = sent();
  EXPECT_EQ(answer, "16 " + std::to_string(sentTotal - 5000)) << Describe();
  EXPECT_LT(sentTotal - 5000, 600);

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

// The receive thread gives the unit's words TimeOutTimes × 5 ms after it sees data ready
// before it reads and acknowledges the frame (on a real link they may come over several
// transfers): with TimeOutTimes 10, the acknowledge comes 50 ms after data ready at the soonest
// (checked against 40 ms: the test sees data ready a cycle or two after the receive thread).
TEST_F(VexaSio, ReceiveThreadPausesTimeOutTimesFiveMsBeforeItTakesAFrame) {
  Start("1,2,3,4", "", "", 10);
  App app(m_folder);
  ASSERT_EQ(app.Ask("open 1", m_link.get()), "0");
  ASSERT_EQ(app.Ask("config 1 1 0 0 0 0 4096 4096", m_link.get()), "0");
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(app.Ask("put 1 1 5a 0", m_link.get()), "0 1");
    ASSERT_TRUE(CyclesUntil(app, [&] { return (InWord(4) & 0x4000) != 0; })) << "data ready";
    const auto offered = std::chrono::steady_clock::now();
    ASSERT_TRUE(CyclesUntil(app, [&] { return (OutWord(4) & 0x4000) != 0; })) << "acknowledged";
    EXPECT_GE(std::chrono::steady_clock::now() - offered, std::chrono::milliseconds(40)) << "frame " << frame;
    ASSERT_TRUE(CyclesUntil(app, [&] { return (OutWord(4) & 0x4000) == 0; })) << "acknowledge withdrawn";
  }
  EXPECT_EQ(Head(app.Ask("get 1 1 3 0", m_link.get())), "0 3");
  EXPECT_EQ(app.Ask("close 1", m_link.get()), "0");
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

#ifndef _WIN32
// A terminal program on the simulator's pseudo-terminal of channel 1 exchanges a line with the
// application (pseudo-terminals are Linux's).
TEST_F(VexaSio, TerminalProgramOnThePtyExchangesALine) {
  Start("1,2,3,4", "Mode1=pty\n");
  const std::string describe = Describe();
  const size_t at = describe.find("pty /dev/");
  ASSERT_NE(at, std::string::npos) << describe;
  const std::string pty = describe.substr(at + 4, describe.find(' ', at + 4) - at - 4);
  // The application is forked and the terminal program started before the link's thread starts.
  App app(m_folder);
  testutil::ChildProcess terminal("/usr/bin/socat", {"-", pty + ",rawer"}, true);
  ASSERT_TRUE(terminal.Started());
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  ASSERT_EQ(app.Ask("open 1", nullptr), "0");
  ASSERT_EQ(app.Ask("config 1 1 0 0 0 0 4096 4096", nullptr), "0");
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
#endif

// ---- Unload ----

// Opens the unit, configures both channels (so their receive threads run) and reports the
// results; then ends without Close, by returning (libVexa is unloaded) or, with args[0] "exit",
// by exit() with the library still loaded.
VEXA_CHILD_BODY(SioOpenConfigureAndEnd) {
  const uint32_t open = VX(lib, VX_SIO_Open)(1);
  const uint32_t c1 = VX(lib, VX_SIO_Config)(1, 1, 0, 0, 0, 0, 4096, 4096);
  const uint32_t c2 = VX(lib, VX_SIO_Config)(1, 2, 0, 0, 0, 0, 4096, 4096);
  io.Report(vexatest::Nums({open, c1, c2}));
  if (args.at(0) == "exit") std::exit(0);  // the library's unload runs from exit
}

// Applications that open the unit, configure it (so its receive threads run) and end without
// Close, many times: by unloading libVexa, or by exit() with the library loaded. Each time the
// receive threads have ended before the library is gone (the sanitize build runs this under
// ASan). The receive threads poll the unit whether or not the link cycles, so it need not run
// (and the test process stays single-threaded).
TEST_F(VexaSio, ExitWithoutCloseEndsTheReceiveThreadsFirst) {
  Start("1,2,3,4,5,6,7,8", "", "0002003FH");
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    for (int way = 0; way < 2; ++way) {
      vexatest::VexaChild child(m_folder, "SioOpenConfigureAndEnd", {way == 1 ? "exit" : "return"});
      EXPECT_EQ(child.Next(), "0 0 0");
      EXPECT_EQ(child.Wait(), 0) << "round " << round << " way " << way;
    }
  }
  int started = 0, ended = 0;
  for (const std::string& line : SioLog()) {
    started += line.find("VXSioRcvProc: Start Thread") != std::string::npos;
    ended += line.find("VXSioRcvProc: End Thread") != std::string::npos;
  }
#ifdef _WIN32
  // Windows ends the receive threads itself at the process exit, before the library's unload
  // runs (FreeLibrary leaves the library loaded while they run): the processes end, the threads
  // write no end line, and one ended before it first ran wrote no start line either.
  EXPECT_LE(started, kRounds * 2 * 2);
  EXPECT_EQ(ended, 0);
#else
  EXPECT_EQ(started, kRounds * 2 * 2);
  EXPECT_EQ(ended, started) << "every receive thread ended before the library was unloaded";
#endif
}

#ifndef _WIN32
// The serial unit under a kill storm: processes whose receive threads take their turns on the
// channel are killed at any point of a frame's hand-over, beside a process that streams blocks
// through the channel's loopback and checks every byte.
// The answer to a "blocks" request.
struct Blocks {
  std::string text;
  long blocks = 0, shortBlocks = 0, garbled = 0, failed = 0, slowest = 0;
};
Blocks ParseBlocks(const std::string& answer) {
  Blocks b;
  b.text = answer;
  std::istringstream(answer) >> b.blocks >> b.shortBlocks >> b.garbled >> b.failed >> b.slowest;
  return b;
}

// Every byte the survivor receives is one it sent, in order, once and within its time-out;
// afterwards a fresh process streams without a fault.
TEST_F(VexaSio, KilledReceiveThreadsNeverCorruptAnotherProcessesStream) {
  Start("1,2,3,4");
  App survivor(m_folder);
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  ASSERT_EQ(survivor.Ask("open 1", nullptr), "0");
  ASSERT_EQ(survivor.Ask("config 1 1 0 0 0 0 4096 4096", nullptr), "0");

  const simtest::KillStormOptions storm;
  survivor.Send("bg blocks 1 1 7 " + std::to_string(storm.seconds * 1000) + " 300");
  const int kills = simtest::RunKillStorm<App>(storm, [&] {
    auto victim = std::make_unique<App>(m_folder);
    victim->Send("open 1");
    victim->Send("config 1 1 0 0 0 0 4096 4096");  // starts its receive thread
    return victim;
  });
  const Blocks during = ParseBlocks(survivor.Background(nullptr));
  std::printf("kills %d, blocks %ld, longest GetData %ld ms\n", kills, during.blocks, during.slowest);
  EXPECT_GT(kills, 5);
  EXPECT_GT(during.blocks, 5) << during.text;
  EXPECT_EQ(during.garbled, 0) << "blocks short garbled failed slowest: " << during.text;
  EXPECT_EQ(during.shortBlocks, 0) << during.text;
  EXPECT_EQ(during.failed, 0) << during.text;
  EXPECT_EQ(survivor.Ask("check 1 1", nullptr), "0 0") << "no byte left over or doubled";
  EXPECT_EQ(survivor.Ask("close 1", nullptr), "0");

  App fresh(m_folder);
  ASSERT_EQ(fresh.Ask("open 1", nullptr), "0");
  ASSERT_EQ(fresh.Ask("config 1 1 0 0 0 0 4096 4096", nullptr), "0");
  const Blocks after = ParseBlocks(fresh.Ask("blocks 1 1 8 2000 300", nullptr));
  EXPECT_EQ(after.shortBlocks + after.garbled + after.failed, 0) << "blocks short garbled failed slowest: " << after.text;
  EXPECT_EQ(fresh.Ask("close 1", nullptr), "0");
  m_link->Stop();
}

#endif  // _WIN32

}  // namespace
