/*
 * Tests a heap FIFO (FifoCtrl) and a shared FIFO (ShareFifo) against the same ring rules: a put
 * past capacity drops the oldest bytes, a resize keeps the newest, and a partial get leaves the
 * rest. The shared FIFO also clamps its size, is shared across processes through the helper's
 * fifo-put and fifo-get sub-programs, and refuses a mapping of its name that is too small.
 */
#include "support/fifo.h"

#include <functional>
#include <vector>

#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list) { return std::vector<uint8_t>(list.begin(), list.end()); }

template <class Fifo>
std::vector<uint8_t> Drain(Fifo& fifo, int32_t count) {
  // Trimmed to the count Get returns, so a Get that yields fewer bytes than asked shows up as a
  // shorter vector.
  std::vector<uint8_t> out(static_cast<size_t>(count) + 1);
  out.resize(static_cast<size_t>(fifo.Get(out.data(), count)));
  return out;
}

// The same edge cases for both FIFOs.
template <class Fifo>
void CheckRingEdgeCases(Fifo& fifo, const std::function<void(int32_t)>& make) {
  make(4);
  const auto in = Bytes({1, 2, 3, 4, 5, 6});
  // Six bytes into capacity 4: the oldest two, 1 and 2, are dropped, leaving 3 4 5 6.
  fifo.Put(in.data(), 6);
  EXPECT_EQ(fifo.Count(), 4);
  EXPECT_EQ(Drain(fifo, 10), Bytes({3, 4, 5, 6}));
  EXPECT_EQ(Drain(fifo, 10), Bytes({}));

  // Zero-length Put and Get change nothing, and Get writes no byte.
  fifo.Put(in.data(), 0);
  EXPECT_EQ(fifo.Count(), 0);
  uint8_t dummy = 0xEE;
  EXPECT_EQ(fifo.Get(&dummy, 0), 0);
  EXPECT_EQ(dummy, 0xEE);

  make(8);
  fifo.Clear();
  const auto eight = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
  fifo.Put(eight.data(), 8);
  // Shrinking a full 8-byte ring to 3 keeps the newest three bytes, 6 7 8.
  fifo.Resize(3);
  EXPECT_EQ(fifo.Count(), 3);
  EXPECT_EQ(Drain(fifo, 10), Bytes({6, 7, 8}));

  fifo.Resize(8);
  fifo.Put(eight.data(), 8);
  // Growing keeps the stored bytes and their order.
  fifo.Resize(16);
  EXPECT_EQ(fifo.Capacity(), 16);
  EXPECT_EQ(Drain(fifo, 2), Bytes({1, 2}));  // partial get keeps the rest
  EXPECT_EQ(Drain(fifo, 10), Bytes({3, 4, 5, 6, 7, 8}));

  fifo.Put(eight.data(), 5);
  fifo.Clear();
  EXPECT_EQ(fifo.Count(), 0);
  EXPECT_EQ(Drain(fifo, 10), Bytes({}));
}

class FifoTest : public testutil::TempDirTest {};

TEST_F(FifoTest, HeapFifoEdgeCases) {
  FifoCtrl fifo;
  CheckRingEdgeCases(fifo, [&](int32_t size) { fifo.Resize(size); });
  fifo.Free();
  EXPECT_EQ(fifo.Count(), 0);
  const auto one = Bytes({1});
  // After Free there is no buffer, so Put is ignored until Create makes one again.
  fifo.Put(one.data(), 1);  // no buffer: nothing happens
  EXPECT_EQ(fifo.Count(), 0);
  EXPECT_TRUE(fifo.Create(2));
  fifo.Put(one.data(), 1);
  EXPECT_EQ(fifo.Count(), 1);
}

TEST_F(FifoTest, SharedFifoEdgeCases) {
  ShareFifo fifo;
  ASSERT_TRUE(fifo.Open("SIO(1)RcvBuff00", 4));
  CheckRingEdgeCases(fifo, [&](int32_t size) { fifo.Resize(size); });
}

TEST_F(FifoTest, SharedFifoLimitsItsSize) {
  const struct {
    int32_t asked;
    int32_t capacity;
  } cases[] = {{100000, 40960}, {0, 4096}, {-5, 4096}, {40960, 40960}, {1, 1}};
  int n = 0;
  for (const auto& c : cases) {
    ShareFifo fifo;
    ASSERT_TRUE(fifo.Open(("Limit" + std::to_string(n++)).c_str(), c.asked));
    EXPECT_EQ(fifo.Capacity(), c.capacity) << c.asked;
  }
}

TEST_F(FifoTest, SharedFifoIsSharedBetweenProcesses) {
  // Twelve bytes go into capacity 10, so a and b are dropped.
  testutil::Child writer({"fifo-put", "SIO(2)RcvBuff01", "10", "abcdefghijkl"});
  ASSERT_EQ(writer.ReadLine(), "cap=10 count=10");  // oldest two dropped
  ShareFifo mine;
  ASSERT_TRUE(mine.Open("SIO(2)RcvBuff01", 500));
  EXPECT_EQ(mine.Capacity(), 10);  // a later user keeps the capacity and contents
  EXPECT_EQ(mine.Count(), 10);
  // This reader's capacity of 77 is ignored, and its drain empties the count this process sees.
  testutil::Child reader({"fifo-get", "SIO(2)RcvBuff01", "77"});
  EXPECT_EQ(reader.ReadLine(), "cap=10 got=cdefghijkl");
  EXPECT_EQ(reader.Wait(), 0);
  EXPECT_EQ(mine.Count(), 0);
  EXPECT_EQ(writer.Finish(), 0);
  mine.Close();
  // Everybody gone: fresh FIFO with the next opener's capacity.
  ShareFifo again;
  ASSERT_TRUE(again.Open("SIO(2)RcvBuff01", 30));
  EXPECT_EQ(again.Capacity(), 30);
  EXPECT_EQ(again.Count(), 0);
}

TEST_F(FifoTest, SharedFifoRefusesAForeignObjectOfItsName) {
  MapFile small;
  ASSERT_TRUE(small.Open("BadMap.Map", 16));  // too small to hold a FIFO
  ShareFifo fifo;
  // The 16-byte mapping makes Open fail; the failed FIFO then ignores Put and reports a count of
  // 0.
  EXPECT_FALSE(fifo.Open("Bad", 10));
  const uint8_t b = 1;
  fifo.Put(&b, 1);
  EXPECT_EQ(fifo.Count(), 0);
}

}  // namespace
