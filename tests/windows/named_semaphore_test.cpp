// The named semaphore of the Windows backend between processes: the test program starts itself
// as a second process ("hold NAME" takes the semaphore and keeps it, "wait NAME" waits for it),
// which reports each step by setting a named event, and kills it with TerminateProcess.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/platform/error.h"
#include "support/platform/named_mapping.h"
#include "support/platform/named_semaphore.h"
#include "tests/common/time_limit.h"

namespace {

constexpr DWORD kStepWaitMs = 20000;  // bound of a wait for the other process's next step

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A named event the other process sets; manual reset, so a set before the wait is kept.
HANDLE Event(const std::string& name) { return CreateEventW(nullptr, TRUE, FALSE, Wide(name).c_str()); }

// The other process: "hold NAME" or "wait NAME". Sets NAME.waiting before it waits and
// NAME.held once it has the semaphore, then keeps it until killed.
int OtherProcess(const std::string& name) {
  platform::NamedSemaphore semaphore;
  if (!semaphore.Open(name.c_str())) return 2;
  HANDLE waiting = Event(name + ".waiting");
  HANDLE held = Event(name + ".held");
  SetEvent(waiting);
  if (!platform::Taken(semaphore.Wait(platform::kInfinite))) return 3;
  SetEvent(held);
  Sleep(INFINITE);
  return 0;
}

class Other {
 public:
  explicit Other(const std::string& name) : m_waiting(Event(name + ".waiting")), m_held(Event(name + ".held")) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" other " + Wide(name);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      CloseHandle(info.hThread);
      m_process = info.hProcess;
    }
  }
  ~Other() {
    Kill();
    CloseHandle(m_waiting);
    CloseHandle(m_held);
  }
  bool Started() const { return m_process != nullptr; }
  bool Waiting() { return WaitForSingleObject(m_waiting, kStepWaitMs) == WAIT_OBJECT_0; }
  bool Held(DWORD ms = kStepWaitMs) { return WaitForSingleObject(m_held, ms) == WAIT_OBJECT_0; }
  // TerminateProcess, and the wait until the process is gone.
  void Kill() {
    if (m_process == nullptr) return;
    TerminateProcess(m_process, 9);
    WaitForSingleObject(m_process, INFINITE);
    CloseHandle(m_process);
    m_process = nullptr;
  }

 private:
  HANDLE m_waiting;
  HANDLE m_held;
  HANDLE m_process = nullptr;
};

std::string UniqueName(const char* what) {
  return std::string("vexa-test-") + what + "-" + std::to_string(GetCurrentProcessId());
}

TEST(WinNamedSemaphore, HolderKilledWhileHoldingIsReplaced) {
  const std::string name = UniqueName("holder");
  platform::NamedSemaphore semaphore;
  ASSERT_TRUE(semaphore.Open(name.c_str()));
  Other other(name);
  ASSERT_TRUE(other.Started());
  ASSERT_TRUE(other.Held());
  EXPECT_EQ(semaphore.Wait(0), platform::kWaitTimeout);  // excluded while the other holds it
  other.Kill();
  // The dead taker's count passes to this waiter, which is told so, and goes back to 1 on release.
  ASSERT_EQ(semaphore.Wait(kStepWaitMs), platform::kWaitAbandoned);
  EXPECT_TRUE(semaphore.Release());
  EXPECT_EQ(semaphore.Wait(0), platform::kWaitObject0);
  EXPECT_TRUE(semaphore.Release());
  EXPECT_FALSE(semaphore.Release());
  EXPECT_EQ(platform::LastErrno(), EOVERFLOW);
}

TEST(WinNamedSemaphore, WaiterKilledWhileWaitingTakesNothing) {
  const std::string name = UniqueName("waiter");
  platform::NamedSemaphore semaphore;
  ASSERT_TRUE(semaphore.Open(name.c_str()));
  ASSERT_EQ(semaphore.Wait(0), platform::kWaitObject0);
  {
    Other dead(name);
    ASSERT_TRUE(dead.Started());
    ASSERT_TRUE(dead.Waiting());
    EXPECT_FALSE(dead.Held(0));
    dead.Kill();
  }
  ASSERT_TRUE(semaphore.Release());
  // A live waiter gets it once this process gives it back, and not before.
  ASSERT_EQ(semaphore.Wait(0), platform::kWaitObject0);
  Other live(name);
  ASSERT_TRUE(live.Started());
  ASSERT_TRUE(live.Waiting());
  EXPECT_FALSE(live.Held(0));
  ASSERT_TRUE(semaphore.Release());
  EXPECT_TRUE(live.Held());
  EXPECT_EQ(semaphore.Wait(0), platform::kWaitTimeout);
}

TEST(WinNamedSemaphore, NameOfAMappingIsRefused) {
  const std::string name = UniqueName("shared-name");
  platform::NamedMapping mapping;
  bool created = false;
  ASSERT_TRUE(mapping.Open(name.c_str(), 4096, &created));
  EXPECT_TRUE(created);
  platform::NamedSemaphore semaphore;
  EXPECT_FALSE(semaphore.Open(name.c_str()));
  EXPECT_EQ(platform::LastErrno(), EEXIST);
}

TEST(WinNamedMapping, SecondOpenSharesTheBytes) {
  const std::string name = UniqueName("mapping");
  platform::NamedMapping first, second;
  bool created = false;
  ASSERT_TRUE(first.Open(name.c_str(), 100, &created));
  EXPECT_TRUE(created);
  EXPECT_EQ(first.Size(), 100u);
  ASSERT_TRUE(second.Open(name.c_str(), 100, &created));
  EXPECT_FALSE(created);
  EXPECT_GE(second.Size(), 100u);
  std::memcpy(first.View(), "shared", 7);
  EXPECT_STREQ(static_cast<const char*>(second.View()), "shared");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "other") == 0) return OtherProcess(argv[2]);
  testing::InitGoogleTest(&argc, argv);
  return testutil::RunAllTestsWithinTimeLimit();
}
