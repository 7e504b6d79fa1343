// A long stream through a serial channel: at the link's 2 cycles per 6-byte frame 1 MiB takes
// about seven minutes, so it is a program of its own with a time limit to match. Its length is
// VEXA_SIO_STREAM_BYTES when set, else SIO_STREAM_BYTES of the build (tests/sim/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/sim/sio_fixture.h"

namespace {

using namespace siotest;

// A random stream through the loopback of one channel while the link runs at 1 ms: one
// process sends it with PutData, another reads it with GetData, and both run a receive thread
// on the channel, so the frames are shared out between the two threads. The loopback holds a
// frame's send acknowledge while its buffer is full, so the sender waits on the receivers: a
// receive thread kept off the processor for a second on a busy machine would fail the stream
// with 0x20, hence TimeOutTimes 100 (10 s acknowledge wait).
TEST_F(VexaSio, RandomStreamArrivesWholeWithTwoReceiveThreads) {
  const char* length = std::getenv("VEXA_SIO_STREAM_BYTES");
  const long bytes = length != nullptr && *length != '\0' ? std::strtol(length, nullptr, 10) : SIO_STREAM_BYTES;
  ASSERT_GT(bytes, 0) << "VEXA_SIO_STREAM_BYTES=" << length;
  Start("1,2,3,4", "", "", 100);
  App a(m_folder), b(m_folder);  // forked before the link's thread starts
  std::string error;
  ASSERT_TRUE(m_link->Start(&error)) << error;
  ASSERT_EQ(a.Ask("open 1", nullptr), "0");
  ASSERT_EQ(b.Ask("open 1", nullptr), "0");
  ASSERT_EQ(a.Ask("config 1 1 0 0 0 0 40960 40960", nullptr), "0");
  ASSERT_EQ(b.Ask("config 1 1 0 0 0 0 40960 40960", nullptr), "0");
  b.Send("bg getstream 1 1 99 " + std::to_string(bytes) + " 1000");
  a.Send("bg putstream 1 1 99 " + std::to_string(bytes) + " 40960");
  EXPECT_EQ(a.Background(nullptr), "0 " + std::to_string(bytes));
  EXPECT_EQ(b.Background(nullptr), "0 " + std::to_string(bytes) + " 0") << "every byte once, in order";
  EXPECT_EQ(a.Ask("check 1 1", nullptr), "0 0") << "no byte doubled";
  EXPECT_EQ(a.Ask("close 1", nullptr), "0");
  EXPECT_EQ(b.Ask("close 1", nullptr), "0");
  m_link->Stop();
}

}  // namespace
