// A DLL that runs a worker thread and stops it in its unload handler, as libVexa stops a serial
// unit's receive threads when it is unloaded with the unit still open.
#include "support/platform/clock.h"
#include "support/thrdctrl.h"

namespace {

ThrdCtrl g_worker;

uint32_t Work(void*) {
  while (!g_worker.StopRequested()) platform::SleepMs(1);
  g_worker.SetEnded();
  return 7;
}

__attribute__((destructor)) void Unload() { g_worker.Stop(true); }

}  // namespace

extern "C" __declspec(dllexport) int StartWorker() { return g_worker.Start(Work, nullptr, false) ? 1 : 0; }
