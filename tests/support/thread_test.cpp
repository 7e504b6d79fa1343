// The worker thread (ThrdCtrl over the platform's Thread) and the clock, on both systems.
#include <gtest/gtest.h>

#include <atomic>

#include "support/platform/clock.h"
#include "support/thrdctrl.h"

namespace {

struct Loop {
  ThrdCtrl* ctrl = nullptr;
  std::atomic<int> turns{0};
};

uint32_t LoopUntilStopped(void* p) {
  auto* loop = static_cast<Loop*>(p);
  while (!loop->ctrl->StopRequested()) {
    ++loop->turns;
    platform::SleepMs(1);
  }
  loop->ctrl->SetEnded();
  return 7;
}

TEST(ThreadTest, ThreadStopsOnRequestAndReportsItsExitCode) {
  ThrdCtrl ctrl;
  EXPECT_TRUE(ctrl.Ended());
  EXPECT_TRUE(ctrl.StopRequested());
  Loop loop{&ctrl};
  ASSERT_TRUE(ctrl.Start(LoopUntilStopped, &loop, false));
  EXPECT_NE(ctrl.ThreadId(), 0u);
  EXPECT_FALSE(ctrl.Start(LoopUntilStopped, &loop, false));
  EXPECT_FALSE(ctrl.StopRequested());  // the failed second Start changed nothing
  while (loop.turns < 3) platform::SleepMs(1);
  ctrl.Stop(true);
  EXPECT_TRUE(ctrl.Ended());
  EXPECT_EQ(ctrl.ThreadId(), 0u);

  ASSERT_TRUE(ctrl.Start(LoopUntilStopped, &loop, false));
  ctrl.StopRequest().store(1);
  EXPECT_EQ(ctrl.WaitEnd(), 7u);
  ctrl.Stop(true);
}

TEST(ThreadTest, StopWithoutWaitLetsTheThreadFinishOnItsOwn) {
  Loop loop;
  {
    ThrdCtrl ctrl;
    loop.ctrl = &ctrl;
    ASSERT_TRUE(ctrl.Start(LoopUntilStopped, &loop, false));
    while (loop.turns < 1) platform::SleepMs(1);
    ctrl.Stop(false);  // asks and lets go; the thread sees the request on its next turn
    EXPECT_TRUE(ctrl.StopRequested());
    while (!ctrl.Ended()) platform::SleepMs(1);
  }
}

TEST(ThreadTest, SuspendedThreadRunsOnlyAfterResumeAndLeavesQuietlyOnStop) {
  ThrdCtrl ctrl;
  Loop loop{&ctrl};
  ASSERT_TRUE(ctrl.Start(LoopUntilStopped, &loop, true));
  EXPECT_TRUE(ctrl.Suspended());
  platform::SleepMs(20);
  EXPECT_EQ(loop.turns, 0);
  EXPECT_EQ(ctrl.WaitEnd(), 0xFFFFFFFFu);  // cannot end while parked: no endless wait
  ctrl.Stop(true);                         // returns at once, procedure never ran
  EXPECT_EQ(loop.turns, 0);

  ASSERT_TRUE(ctrl.Start(LoopUntilStopped, &loop, true));
  ASSERT_TRUE(ctrl.Resume());
  EXPECT_FALSE(ctrl.Resume());
  while (loop.turns < 1) platform::SleepMs(1);
  ctrl.Stop(true);
  EXPECT_TRUE(ctrl.Ended());
}

TEST(ClockTest, AdvancesAndSleepWaits) {
  const uint32_t start = platform::TimeGetTime();
  platform::SleepMs(20);
  EXPECT_GE(platform::TimeGetTime() - start, 20u);
  EXPECT_EQ(platform::TimeBeginPeriod(1), 0u);
  EXPECT_EQ(platform::TimeEndPeriod(1), 0u);
  const platform::LocalTime now = platform::Now();
  EXPECT_GE(now.year, 2020);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
}

}  // namespace
