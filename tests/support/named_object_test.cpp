/*
 * Tests named shared mappings (MapFile, platform::NamedMapping) and named semaphores (SmphCtrl)
 * across real processes. Each Child runs a helper command and reports one status line, which the
 * test compares as text. Only a mapping's creator zero-fills it, later openers see the creator's
 * size and bytes, and once every holder has exited or been killed the next opener creates it
 * afresh. The semaphore keeps a count of at most one, any holder may release it, and a take over a
 * killed holder reports kWaitAbandoned.
 */
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "support/mapfile.h"
#include "support/platform/error.h"
#include "support/platform/named_mapping.h"
#include "support/platform/named_semaphore.h"
#include "support/smphctrl.h"
#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"

namespace {

using testutil::Child;

class NamedObjectTest : public testutil::TempDirTest {};

// The first child creates the mapping and puts 0xAB in byte 0. This process then joins as a
// non-creator, writes byte 1, and checks that the child's writes and its own are shared.
TEST_F(NamedObjectTest, MappingIsZeroFilledByItsCreatorOnlyAndShared) {
  Child first({"map-open", "Shared.Map", "64"});
  ASSERT_EQ(first.ReadLine(), "created=1 size=64 first=0");
  MapFile mine;
  ASSERT_TRUE(mine.Open("Shared.Map", 64));
  EXPECT_EQ(mine.IsCreator(), 0);
  EXPECT_EQ(static_cast<unsigned char*>(mine.View())[0], 0xAB);  // the child's byte, not cleared
  static_cast<unsigned char*>(mine.View())[1] = 7;
  Child second({"map-open", "Shared.Map", "64"});
  // 171 is 0xAB in decimal, so the second opener sees the first child's byte uncleared.
  EXPECT_EQ(second.ReadLine(), "created=0 size=64 first=171");
  EXPECT_EQ(first.Finish(), 0);
  EXPECT_EQ(second.Finish(), 0);
  EXPECT_EQ(static_cast<unsigned char*>(mine.View())[1], 7);
}

// Covers both ways a holder can go: a clean exit and SIGKILL. Wait reports a killed child as 128
// plus the signal number.
TEST_F(NamedObjectTest, MappingIsFreshAgainAfterEveryHolderExitedOrWasKilled) {
  {
    Child holder({"map-open", "Life.Map", "32"});
    ASSERT_EQ(holder.ReadLine(), "created=1 size=32 first=0");
    EXPECT_EQ(holder.Finish(), 0);
  }
  {
    Child holder({"map-open", "Life.Map", "32"});
    ASSERT_EQ(holder.ReadLine(), "created=1 size=32 first=0");
    holder.KillHard();
    EXPECT_EQ(holder.Wait(), 128 + SIGKILL);
  }
  // The killed holder left its file behind: still fresh for the next opener.
  Child again({"map-open", "Life.Map", "32"});
  EXPECT_EQ(again.ReadLine(), "created=1 size=32 first=0");
  EXPECT_EQ(again.Finish(), 0);
}

TEST_F(NamedObjectTest, LaterOpenerAskingForMoreSeesOnlyTheCreatorsSize) {
  MapFile small, big;
  ASSERT_TRUE(small.Open("Size.Map", 100));
  // Asking for 100000 bytes still succeeds on an existing object, but it does not grow it.
  ASSERT_TRUE(big.Open("Size.Map", 100000));
  EXPECT_EQ(big.IsCreator(), 0);
  EXPECT_EQ(big.Size(), 100);  // the view covers only what exists
  static_cast<char*>(big.View())[99] = 'x';
  EXPECT_EQ(static_cast<char*>(small.View())[99], 'x');
}

// A second Open on an object that is already open fails and keeps its view and name unchanged.
TEST_F(NamedObjectTest, MappingOpenTwiceFailsWithoutTouchingTheOpenOne) {
  MapFile map;
  ASSERT_TRUE(map.Open("Twice.Map", 16));
  void* view = map.View();
  EXPECT_FALSE(map.Open("Other.Map", 16));
  EXPECT_EQ(map.View(), view);
  EXPECT_STREQ(map.Name(), "Twice.Map");
}

// A mapping's name blocks a semaphore of the same name, and the reverse holds too.
TEST_F(NamedObjectTest, MappingsAndSemaphoresShareOneNamespace) {
  MapFile map;
  ASSERT_TRUE(map.Open("Both", 16));
  SmphCtrl smph;
  EXPECT_FALSE(smph.Create("Both"));
  SmphCtrl other;
  ASSERT_TRUE(other.Create("Both2"));
  MapFile map2;
  EXPECT_FALSE(map2.Open("Both2", 16));
}

TEST_F(NamedObjectTest, InvalidNamesAreRefused) {
  const char* names[] = {"", ".", "..", "a/b", "x..y", "/abs"};
  for (const char* name : names) {
    MapFile map;
    EXPECT_FALSE(map.Open(name, 16)) << name;
    SmphCtrl smph;
    EXPECT_FALSE(smph.Create(name)) << name;
  }
  platform::NamedMapping longName;
  // A 300-character name is refused at the platform layer, with EINVAL left in LastErrno.
  EXPECT_FALSE(longName.Open(std::string(300, 'n').c_str(), 16, nullptr));
  EXPECT_EQ(platform::LastErrno(), EINVAL);
}

TEST_F(NamedObjectTest, SemaphoreExcludesAnotherProcessUntilUnlock) {
  SmphCtrl mine;
  ASSERT_TRUE(mine.Create("Unit(1)Smph"));
  ASSERT_EQ(mine.Lock(platform::kInfinite), platform::kWaitObject0);
  Child tryShort({"smph-try", "Unit(1)Smph", "50"});
  EXPECT_EQ(tryShort.ReadLine(), "result=258");  // timed out
  EXPECT_EQ(tryShort.Finish(), 0);
  // The 20-second waiter starts before Unlock, so it is already blocked when the release comes.
  Child waiter({"smph-try", "Unit(1)Smph", "20000"});
  ASSERT_TRUE(mine.Unlock());
  EXPECT_EQ(waiter.ReadLine(), "result=0");
  EXPECT_EQ(waiter.Finish(), 0);

  Child holder({"smph-hold", "Unit(1)Smph"});
  ASSERT_EQ(holder.ReadLine(), "held");
  // Lock(0) polls once without waiting, so it times out while the child holds the semaphore.
  EXPECT_EQ(mine.Lock(0), platform::kWaitTimeout);
  EXPECT_EQ(holder.Finish(), 0);  // releases on its way out
  EXPECT_EQ(mine.Lock(5000), platform::kWaitObject0);
  EXPECT_TRUE(mine.Unlock());
}

TEST_F(NamedObjectTest, WaiterTakesOverFromAKilledHolder) {
  SmphCtrl mine;
  ASSERT_TRUE(mine.Create("Dead(1)Smph"));
  Child holder({"smph-hold", "Dead(1)Smph"});
  ASSERT_EQ(holder.ReadLine(), "held");
  // 12345 is not a wait result, so a stale value cannot pass for the outcome.
  std::atomic<uint32_t> result{12345};
  std::thread waiter([&] { result = mine.Lock(platform::kInfinite); });
  holder.KillHard();  // not reaped yet: a zombie holds nothing either
  waiter.join();
  // An abandoned take still owns the semaphore, which is why the Unlock below succeeds.
  EXPECT_EQ(result.load(), platform::kWaitAbandoned);
  EXPECT_EQ(holder.Wait(), 128 + SIGKILL);
  EXPECT_TRUE(mine.Unlock());
}

// No handle stays open in this process, so the killed child was the sole holder and the name comes
// back fresh.
TEST_F(NamedObjectTest, SemaphoreLeftTakenByAKilledSoleHolderIsFreshAgain) {
  Child holder({"smph-hold", "Alone(1)Smph"});
  ASSERT_EQ(holder.ReadLine(), "held");
  holder.KillHard();
  EXPECT_EQ(holder.Wait(), 128 + SIGKILL);
  SmphCtrl next;
  ASSERT_TRUE(next.Create("Alone(1)Smph"));
  EXPECT_EQ(next.Lock(0), platform::kWaitObject0);
}

TEST_F(NamedObjectTest, SemaphoreCountNeverExceedsOne) {
  SmphCtrl a, b;
  ASSERT_TRUE(a.Create("Count"));
  ASSERT_TRUE(b.Create("Count"));
  // Unlock fails while the count is already one, so the count cannot rise to two.
  EXPECT_FALSE(a.Unlock());  // count already 1
  EXPECT_EQ(a.Lock(0), platform::kWaitObject0);
  EXPECT_EQ(b.Lock(0), platform::kWaitTimeout);
  EXPECT_TRUE(b.Unlock());  // released by another holder: it is a semaphore
  EXPECT_FALSE(a.Unlock());
  EXPECT_EQ(b.Lock(0), platform::kWaitObject0);
  b.Close();
  a.Close();
  // Nobody holds it any more: fresh, count 1, although it was left taken.
  SmphCtrl c;
  ASSERT_TRUE(c.Create("Count"));
  EXPECT_EQ(c.Lock(0), platform::kWaitObject0);
}

// A SmphCtrl that was never created fails Lock with kWaitFailed and Unlock with false, and Close
// does no harm.
TEST_F(NamedObjectTest, ClosedSemaphoreFailsQuietly) {
  SmphCtrl smph;
  EXPECT_EQ(smph.Lock(0), platform::kWaitFailed);
  EXPECT_FALSE(smph.Unlock());
  smph.Close();
}

TEST_F(NamedObjectTest, RuntimeDirWritableByGroupIsRefused) {
  // chmod follows mkdir because the umask may clear the group bits that mkdir asked for.
  ASSERT_EQ(mkdir(m_runtime.c_str(), 0770), 0);
  ASSERT_EQ(chmod(m_runtime.c_str(), 0770), 0);
  platform::NamedMapping map;
  EXPECT_FALSE(map.Open("Any", 16, nullptr));
  EXPECT_EQ(platform::LastErrno(), EPERM);
  // Once the directory is back to owner-only, the same object opens.
  ASSERT_EQ(chmod(m_runtime.c_str(), 0700), 0);
  EXPECT_TRUE(map.Open("Any", 16, nullptr));
}

}  // namespace
