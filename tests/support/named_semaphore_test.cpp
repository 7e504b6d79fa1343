// The named semaphore between real processes: release by another process, timed waits against
// a live taker, a taker whose pid was recycled, and a kill storm on many processes and threads.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "smph_storm.h"
#include "support/platform/named_semaphore.h"
#include "support/smphctrl.h"
#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"

namespace {

using testutil::Child;

class NamedSemaphoreTest : public testutil::TempDirTest {};

TEST_F(NamedSemaphoreTest, AnotherProcessMayReleaseItOnce) {
  SmphCtrl mine;
  ASSERT_TRUE(mine.Create("Give(1)Smph"));
  ASSERT_EQ(mine.Lock(0), platform::kWaitObject0);
  Child other({"smph-release", "Give(1)Smph"});
  EXPECT_EQ(other.ReadLine(), "released=1");
  EXPECT_EQ(other.Finish(), 0);
  Child again({"smph-release", "Give(1)Smph"});
  EXPECT_EQ(again.ReadLine(), "released=0");  // the count is already 1
  EXPECT_EQ(again.Finish(), 0);
  EXPECT_EQ(mine.Lock(0), platform::kWaitObject0);
  EXPECT_TRUE(mine.Unlock());
}

// A process killed while it holds the semaphore, and one killed while it waits for it: the
// holder's take is given up, the waiter leaves no take behind, and the next taker gets in.
TEST_F(NamedSemaphoreTest, HolderOrWaiterKilledHardLeavesTheSemaphoreUsable) {
  Child holder({"smph-hold", "Kill(1)Smph"});
  ASSERT_EQ(holder.ReadLine(), "held");
  Child waiter({"smph-wait", "Kill(1)Smph"});
  ASSERT_EQ(waiter.ReadLine(), "waiting");
  SmphCtrl mine;
  ASSERT_TRUE(mine.Create("Kill(1)Smph"));
  EXPECT_EQ(mine.Lock(0), platform::kWaitTimeout);
  waiter.KillHard();
  EXPECT_EQ(waiter.Wait(), 128 + SIGKILL);
  holder.KillHard();
  EXPECT_EQ(holder.Wait(), 128 + SIGKILL);
  ASSERT_EQ(mine.Lock(20000), platform::kWaitAbandoned) << "the take over a dead holder says so";
  Child next({"smph-try", "Kill(1)Smph", "0"});
  EXPECT_EQ(next.ReadLine(), "result=" + std::to_string(platform::kWaitTimeout));
  EXPECT_EQ(next.Finish(), 0);
  EXPECT_TRUE(mine.Unlock());
  Child after({"smph-try", "Kill(1)Smph", "20000"});
  EXPECT_EQ(after.ReadLine(), "result=" + std::to_string(platform::kWaitObject0)) << "given back: not abandoned";
}

// A taker that stays alive is never taken over, and the wait ends at its time-out, not before,
// including time-outs beyond a second and waits that last over several liveness checks.
TEST_F(NamedSemaphoreTest, TimedWaitAgainstALiveTakerEndsAtItsTimeOut) {
  Child holder({"smph-hold", "Live(1)Smph"});
  ASSERT_EQ(holder.ReadLine(), "held");
  SmphCtrl mine;
  ASSERT_TRUE(mine.Create("Live(1)Smph"));
  for (uint32_t ms : {0u, 1u, 7u, 3 * platform::kHolderCheckMs + 5, 1100u}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(mine.Lock(ms), platform::kWaitTimeout) << ms;
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(ms)) << ms;
    EXPECT_LT(waited, std::chrono::milliseconds(ms + 5000)) << ms;  // generous: a busy machine
  }
  EXPECT_EQ(holder.Finish(), 0);
  EXPECT_EQ(mine.Lock(5000), platform::kWaitObject0);
}

#ifndef _WIN32
// The taker record lives in the object file of the Linux namespace.
// The taker is recorded with its start time: a live process that merely has the recorded pid
// (a recycled pid) does not hold the semaphore. The test rewrites the recorded start time in
// the object file (payload after the 64-byte header, layout in named_semaphore.h).
TEST_F(NamedSemaphoreTest, TakerWithARecycledPidIsTakenOver) {
  Child holder({"smph-hold", "Reuse(1)Smph"});
  ASSERT_EQ(holder.ReadLine(), "held");
  SmphCtrl mine;
  ASSERT_TRUE(mine.Create("Reuse(1)Smph"));
  EXPECT_EQ(mine.Lock(2 * platform::kHolderCheckMs), platform::kWaitTimeout);

  const int fd = open((m_runtime + "/obj/Reuse(1)Smph").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_NE(fd, -1);
  uint64_t word = 0;
  ASSERT_EQ(pread(fd, &word, sizeof word, 64), static_cast<ssize_t>(sizeof word));
  ASSERT_EQ(static_cast<pid_t>(word & 0x7FFFFFFF), holder.Pid());
  ASSERT_NE(word >> 32, 0u) << "the holder's start time was not recorded";
  word += uint64_t{1} << 32;  // the same pid, started one tick later
  ASSERT_EQ(pwrite(fd, &word, sizeof word, 64), static_cast<ssize_t>(sizeof word));
  close(fd);

  EXPECT_EQ(mine.Lock(20000), platform::kWaitAbandoned);
  EXPECT_TRUE(mine.Unlock());
}

#endif  // _WIN32

// Four processes of four threads update a shared counter under the semaphore while a driver
// kills a whole process every 50..250 ms (half of the time the one inside) and starts it
// again. The survivors must never stop for long (a recovery bound of 100 liveness checks,
// generous for sanitizer builds on a busy machine), and no update may be lost.
TEST_F(NamedSemaphoreTest, KillStormNeitherStopsTheSurvivorsNorLosesAnUpdate) {
  storm::Options options;
  options.worker = SUPPORT_TEST_HELPER;
  options.runMs = 8000;
  options.stallLimitMs = 100 * platform::kHolderCheckMs;
  const storm::Result result = storm::Run(options);
  EXPECT_EQ(result.error, "");
  std::printf("kills %llu (inside %llu), updates %llu, repairs %llu, timed-out waits %llu, longest stall %llu ms\n",
              static_cast<unsigned long long>(result.kills), static_cast<unsigned long long>(result.holderKills),
              static_cast<unsigned long long>(result.updates), static_cast<unsigned long long>(result.repairs),
              static_cast<unsigned long long>(result.timeouts),
              static_cast<unsigned long long>(result.longestStallUs / 1000));
  EXPECT_GE(result.kills, 10u);
  EXPECT_GE(result.holderKills, 1u);  // half of the kills aim at the taker's process
  EXPECT_GT(result.updates, result.kills);
}

}  // namespace
