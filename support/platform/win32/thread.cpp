#include <windows.h>

#include "support/platform/detail/thread.h"
#include "support/platform/error.h"
#include "support/platform/win32/system.h"
#include "support/platform/win32/system_error.h"

// A thread that ends has to take the system's loader lock, which a DLL's unload handler runs
// under: waiting for the thread's handle there never returns. So each thread holds a reference
// on the module its code lives in and drops it with FreeLibraryAndExitThread, which never comes
// back into that code; while it runs, FreeLibrary of the module does not unload it (the unload
// handler runs when the last reference goes, at the latest when the process ends). Join waits
// for the "finished" event the thread sets once its procedure returned, or for the thread's end
// (a thread the system ended at process exit never sets the event).
namespace platform::detail {

struct SystemThread {
  HANDLE thread = nullptr;
  HANDLE finished = nullptr;  // manual-reset event, set after the procedure returned or was skipped

  ~SystemThread() {
    if (thread != nullptr) CloseHandle(thread);
    if (finished != nullptr) CloseHandle(finished);
  }
};

void FreeSystemThread::operator()(SystemThread* thread) const { delete thread; }

namespace {

// What the new thread gets: its share of the state and its reference on the module.
struct StartArgs {
  std::shared_ptr<Thread::State> state;
  HMODULE module;
};

DWORD WINAPI ThreadMain(void* arg) {
  HMODULE module = nullptr;
  {
    std::unique_ptr<StartArgs> start(static_cast<StartArgs*>(arg));
    module = start->module;
    const std::shared_ptr<Thread::State> state = std::move(start->state);
    RunThread(*state, static_cast<uint32_t>(GetCurrentThreadId()));
    SetEvent(state->system->finished);
  }
  FreeLibraryAndExitThread(module, 0);
}

}  // namespace

bool StartSystemThread(const std::shared_ptr<Thread::State>& state) {
  state->system.reset(new SystemThread);
  SystemThread& system = *state->system;
  system.finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (system.finished == nullptr) return win32::FailFromSystem();
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ThreadMain), &module))
    return win32::FailFromSystem();
  auto* start = new StartArgs{state, module};
  system.thread = CreateThread(nullptr, 0, ThreadMain, start, 0, nullptr);
  if (system.thread == nullptr) {
    const bool failed = win32::FailFromSystem();
    delete start;
    FreeLibrary(module);
    return failed;
  }
  return true;
}

void WaitSystemThread(Thread::State& state) {
  const HANDLE either[2] = {state.system->finished, state.system->thread};
  WaitForMultipleObjects(2, either, FALSE, INFINITE);
}

// The handles close with the state; the thread holds its own share of it.
void DetachSystemThread(Thread::State&) {}

}  // namespace platform::detail
