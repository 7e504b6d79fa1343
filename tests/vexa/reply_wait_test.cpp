// The units' wait for an answer: a waiter kept off the processor past its time-out still takes
// an answer that came meanwhile, so a frame the unit acknowledged is never reported as lost.
#include <gtest/gtest.h>

#include "support/platform/clock.h"
#include "vexa/reply_wait.h"

namespace {

TEST(WaitForAnswer, AnAnswerThatCameWhileTheWaiterWasAwayIsSeen) {
  int looks = 0;
  EXPECT_TRUE(vexa::WaitForAnswer(20, [&] {
    if (++looks == 1) platform::SleepMs(60);  // away past the time-out inside the first look
    return looks > 1;                         // the answer came meanwhile
  }));
  EXPECT_EQ(looks, 2);

  looks = 0;
  EXPECT_FALSE(vexa::WaitForAnswer(20, [&] {
    ++looks;
    return false;
  }));
  EXPECT_GE(looks, 2) << "looked again after the time-out was seen";
}

}  // namespace
