#include "support/platform/thread.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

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
namespace platform {

struct Thread::State {
  enum class Gate { kClosed, kOpen, kCancelled };
  std::mutex mutex;
  std::condition_variable changed;
  Gate gate = Gate::kClosed;
  std::atomic<uint32_t> exitCode{kNoExitCode};
  Procedure procedure = nullptr;
  void* parameter = nullptr;
  HANDLE thread = nullptr;
  HANDLE finished = nullptr;  // manual-reset event, set after the procedure returned or was skipped
  std::atomic<uint32_t> tid{0};

  ~State() {
    if (thread != nullptr) CloseHandle(thread);
    if (finished != nullptr) CloseHandle(finished);
  }

  // Until the procedure returned, or the thread ended without it.
  void WaitFinished() const {
    const HANDLE either[2] = {finished, thread};
    WaitForMultipleObjects(2, either, FALSE, INFINITE);
  }
};

namespace {

// What the new thread gets: its share of the state and its reference on the module.
struct StartArgs {
  std::shared_ptr<Thread::State> state;
  HMODULE module;
};

DWORD WINAPI ThreadMain(void* arg) {
  HMODULE module = nullptr;
  {
    // The thread owns one share of the state so that a detached thread never outlives it.
    std::unique_ptr<StartArgs> start(static_cast<StartArgs*>(arg));
    module = start->module;
    const std::shared_ptr<Thread::State> state = std::move(start->state);
    state->tid.store(static_cast<uint32_t>(GetCurrentThreadId()), std::memory_order_release);
    bool run = false;
    {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->changed.notify_all();
      state->changed.wait(lock, [&] { return state->gate != Thread::State::Gate::kClosed; });
      run = state->gate == Thread::State::Gate::kOpen;
    }
    if (run) state->exitCode.store(state->procedure(state->parameter), std::memory_order_release);
    SetEvent(state->finished);
  }
  FreeLibraryAndExitThread(module, 0);
}

}  // namespace

bool Thread::Start(Procedure procedure, void* parameter, bool suspended) {
  if (m_state != nullptr || procedure == nullptr) {
    SetLastErrno(m_state != nullptr ? EBUSY : EINVAL);
    return false;
  }
  auto state = std::make_shared<State>();
  state->procedure = procedure;
  state->parameter = parameter;
  state->gate = suspended ? State::Gate::kClosed : State::Gate::kOpen;
  state->finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (state->finished == nullptr) return win32::FailFromSystem();
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ThreadMain), &module))
    return win32::FailFromSystem();
  auto* start = new StartArgs{state, module};
  state->thread = CreateThread(nullptr, 0, ThreadMain, start, 0, nullptr);
  if (state->thread == nullptr) {
    const bool failed = win32::FailFromSystem();
    delete start;
    FreeLibrary(module);
    return failed;
  }
  {
    // Wait until the thread has its id, so Id() is valid right after Start.
    std::unique_lock<std::mutex> lock(state->mutex);
    state->changed.wait(lock, [&] { return state->tid.load(std::memory_order_acquire) != 0; });
  }
  m_id = state->tid.load(std::memory_order_acquire);
  m_state = std::move(state);
  return true;
}

bool Thread::Resume() {
  if (m_state == nullptr) {
    SetLastErrno(EBADF);
    return false;
  }
  std::lock_guard<std::mutex> lock(m_state->mutex);
  if (m_state->gate != State::Gate::kClosed) {
    SetLastErrno(EINVAL);
    return false;
  }
  m_state->gate = State::Gate::kOpen;
  m_state->changed.notify_all();
  return true;
}

uint32_t Thread::Join() {
  if (m_state == nullptr) {
    SetLastErrno(EBADF);
    return kNoExitCode;
  }
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->gate == State::Gate::kClosed) {
      SetLastErrno(EDEADLK);
      return kNoExitCode;
    }
  }
  m_state->WaitFinished();
  return m_state->exitCode.load(std::memory_order_acquire);
}

void Thread::Release() {
  if (m_state == nullptr) return;
  bool parked = false;
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->gate == State::Gate::kClosed) {
      m_state->gate = State::Gate::kCancelled;
      m_state->changed.notify_all();
      parked = true;
    }
  }
  // A detached thread finishes on its own, holding its share of the state.
  if (parked) m_state->WaitFinished();
  m_state.reset();
  m_id = 0;
}

}  // namespace platform
