// A DLL that runs a worker thread and stops it in its unload handler, as libVexa stops a serial
// unit's receive threads when it is unloaded with the unit still open; and a call that never
// returns by itself, holding a unit's named semaphore and counted as libVexa counts the calls
// inside a serial unit, whose end and semaphore the unload handler waits for.
#include <atomic>

#include "support/platform/clock.h"
#include "support/platform/process.h"
#include "support/smphctrl.h"
#include "support/thrdctrl.h"

namespace {

ThrdCtrl g_worker;
std::atomic<int> g_calls{0};
SmphCtrl g_unitLock;

uint32_t Work(void*) {
  while (!g_worker.StopRequested()) platform::SleepMs(1);
  g_worker.SetEnded();
  return 7;
}

__attribute__((destructor)) void Unload() {
  g_worker.Stop(true);
  while (g_calls.load() != 0 && !platform::ProcessEnding()) platform::SleepMs(1);
  if (g_unitLock.Lock(platform::kInfinite) == platform::kWaitObject0) g_unitLock.Unlock();
  g_unitLock.Close();
}

}  // namespace

extern "C" __declspec(dllexport) int StartWorker() { return g_worker.Start(Work, nullptr, false) ? 1 : 0; }

extern "C" __declspec(dllexport) int CallsInside() { return g_calls.load(); }

extern "C" __declspec(dllexport) void StayInside() {
  if (!g_unitLock.Create("WinThreadDll(1)Smph") || g_unitLock.Lock(platform::kInfinite) != platform::kWaitObject0) return;
  ++g_calls;
  for (;;) platform::SleepMs(1);
}
