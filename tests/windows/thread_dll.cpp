// A DLL that runs a worker thread and stops it in its unload handler, as libVexa stops a serial
// unit's receive threads when it is unloaded with the unit still open; and a call that never
// returns by itself, holding a unit's named semaphore and a log's lock, counted as libVexa
// counts the calls inside a serial unit: the unload handler waits for all three.
#include <atomic>

#include "support/platform/clock.h"
#include "support/platform/process.h"
#include "support/platform/static_mutex.h"
#include "support/smphctrl.h"
#include "support/thrdctrl.h"

namespace {

ThrdCtrl g_worker;
std::atomic<int> g_calls{0};
SmphCtrl g_unitLock;
constinit platform::StaticMutex g_logLock;  // as the log's, taken by every thread that writes

uint32_t Work(void*) {
  while (!g_worker.StopRequested()) platform::SleepMs(1);
  g_worker.SetEnded();
  return 7;
}

__attribute__((destructor)) void Unload() {
  g_worker.Stop(true);
  while (g_calls.load() != 0 && !platform::ProcessEnding()) platform::SleepMs(1);
  if (platform::Taken(g_unitLock.Lock(platform::kInfinite))) g_unitLock.Unlock();
  g_unitLock.Close();
  g_logLock.lock();
  g_logLock.unlock();
}

}  // namespace

extern "C" __declspec(dllexport) int StartWorker() { return g_worker.Start(Work, nullptr, false) ? 1 : 0; }

extern "C" __declspec(dllexport) int CallsInside() { return g_calls.load(); }

extern "C" __declspec(dllexport) void StayInside() {
  if (!g_unitLock.Create("WinThreadDll(1)Smph") || !platform::Taken(g_unitLock.Lock(platform::kInfinite))) return;
  g_logLock.lock();
  ++g_calls;
  for (;;) platform::SleepMs(1);
}
