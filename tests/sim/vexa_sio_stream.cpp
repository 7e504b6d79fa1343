// A long stream through a serial channel: each 6-byte frame costs the receive thread's pause of
// TimeOutTimes × 5 ms and about two link cycles, so 256 KiB takes about five minutes at a factor
// of 1, and it is a program of its own with a time limit to match. Its length is VEXA_SIO_STREAM_BYTES when
// set, else SIO_STREAM_BYTES of the build (tests/sim/CMakeLists.txt); the line's TimeOutTimes is
// VEXA_SIO_STREAM_TIMEOUT_TIMES when set, else 1 (a frame's acknowledge waits TimeOutTimes ×
// 100 ms: on a machine busy with other work a larger factor keeps a stalled thread from failing
// the stream, at the cost of a longer pause per frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/sim/sio_fixture.h"

namespace {

using namespace siotest;

// A random stream through the loopback of one channel while the link runs at 1 ms: one
// process sends it with PutData, another reads it with GetData, and both run a receive thread
// on the channel, so the frames are shared out between the two threads. It goes in blocks that
// fit the unit's receive buffer, each read before the next is sent: the loopback holds a frame's
// send acknowledge while its buffer is full, so a sender ahead of the receivers would wait on
// them, and a receive thread kept off the processor on a busy machine would fail it with 0x20.
TEST_F(VexaSio, RandomStreamArrivesWholeWithTwoReceiveThreads) {
  const char* length = std::getenv("VEXA_SIO_STREAM_BYTES");
  const long bytes = length != nullptr && *length != '\0' ? std::strtol(length, nullptr, 10) : SIO_STREAM_BYTES;
  ASSERT_GT(bytes, 0) << "VEXA_SIO_STREAM_BYTES=" << length;
  const char* factor = std::getenv("VEXA_SIO_STREAM_TIMEOUT_TIMES");
  const long timeOutTimes = factor != nullptr && *factor != '\0' ? std::strtol(factor, nullptr, 10) : 1;
  ASSERT_TRUE(timeOutTimes >= 1 && timeOutTimes <= 10) << "VEXA_SIO_STREAM_TIMEOUT_TIMES=" << factor;
  constexpr long kBlock = 3000;
  Start("1,2,3,4", "", "", static_cast<int>(timeOutTimes));
  App a(m_folder), b(m_folder);  // forked before the link's thread starts
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  ASSERT_EQ(a.Ask("open 1", nullptr), "0");
  ASSERT_EQ(b.Ask("open 1", nullptr), "0");
  ASSERT_EQ(a.Ask("config 1 1 0 0 0 0 4096 4096", nullptr), "0");
  ASSERT_EQ(b.Ask("config 1 1 0 0 0 0 4096 4096", nullptr), "0");
  for (long at = 0, block = 0; at < bytes; at += kBlock, ++block) {
    const std::string n = std::to_string(std::min(kBlock, bytes - at));
    const std::string seed = std::to_string(99 + block);
    b.Send("bg getstream 1 1 " + seed + " " + n + " 1000");
    a.Send("bg putstream 1 1 " + seed + " " + n + " " + n);
    ASSERT_EQ(a.Background(nullptr), "0 " + n) << "block " << block;
    ASSERT_EQ(b.Background(nullptr), "0 " + n + " 0") << "block " << block << ": every byte once, in order";
  }
  EXPECT_EQ(a.Ask("check 1 1", nullptr), "0 0") << "no byte doubled";
  EXPECT_EQ(a.Ask("close 1", nullptr), "0");
  EXPECT_EQ(b.Ask("close 1", nullptr), "0");
  m_link->Stop();
}

}  // namespace
