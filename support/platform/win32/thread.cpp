#include "support/platform/thread.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "support/platform/error.h"
#include "support/platform/win32/system.h"
#include "support/platform/win32/system_error.h"

namespace platform {

struct Thread::State {
  enum class Gate { kClosed, kOpen, kCancelled };
  std::mutex mutex;
  std::condition_variable changed;
  Gate gate = Gate::kClosed;
  bool joined = false;
  uint32_t exitCode = kNoExitCode;
  Procedure procedure = nullptr;
  void* parameter = nullptr;
  HANDLE thread = nullptr;
  std::atomic<uint32_t> tid{0};
};

namespace {

DWORD WINAPI ThreadMain(void* arg) {
  // The thread owns one share of the state so that a detached thread never outlives it.
  std::unique_ptr<std::shared_ptr<Thread::State>> holder(static_cast<std::shared_ptr<Thread::State>*>(arg));
  Thread::State& state = **holder;
  state.tid.store(static_cast<uint32_t>(GetCurrentThreadId()), std::memory_order_release);
  {
    std::unique_lock<std::mutex> lock(state.mutex);
    state.changed.notify_all();
    state.changed.wait(lock, [&] { return state.gate != Thread::State::Gate::kClosed; });
    if (state.gate == Thread::State::Gate::kCancelled) return 0;
  }
  const uint32_t code = state.procedure(state.parameter);
  std::lock_guard<std::mutex> lock(state.mutex);
  state.exitCode = code;
  return 0;
}

}  // namespace

bool Thread::Start(Procedure procedure, void* parameter, bool suspended) {
  if (m_state != nullptr || procedure == nullptr) {
    SetLastError(m_state != nullptr ? EBUSY : EINVAL);
    return false;
  }
  auto state = std::make_shared<State>();
  state->procedure = procedure;
  state->parameter = parameter;
  state->gate = suspended ? State::Gate::kClosed : State::Gate::kOpen;
  auto* share = new std::shared_ptr<State>(state);
  state->thread = CreateThread(nullptr, 0, ThreadMain, share, 0, nullptr);
  if (state->thread == nullptr) {
    delete share;
    return win32::FailFromSystem();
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
    SetLastError(EBADF);
    return false;
  }
  std::lock_guard<std::mutex> lock(m_state->mutex);
  if (m_state->gate != State::Gate::kClosed) {
    SetLastError(EINVAL);
    return false;
  }
  m_state->gate = State::Gate::kOpen;
  m_state->changed.notify_all();
  return true;
}

uint32_t Thread::Join() {
  if (m_state == nullptr) {
    SetLastError(EBADF);
    return kNoExitCode;
  }
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->gate == State::Gate::kClosed) {
      SetLastError(EDEADLK);
      return kNoExitCode;
    }
  }
  if (!m_state->joined) {
    WaitForSingleObject(m_state->thread, INFINITE);
    CloseHandle(m_state->thread);
    m_state->joined = true;
  }
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->exitCode;
}

void Thread::Release() {
  if (m_state == nullptr) return;
  if (!m_state->joined) {
    bool parked = false;
    {
      std::lock_guard<std::mutex> lock(m_state->mutex);
      if (m_state->gate == State::Gate::kClosed) {
        m_state->gate = State::Gate::kCancelled;
        m_state->changed.notify_all();
        parked = true;
      }
    }
    // A detached thread needs no handle: it finishes on its own.
    if (parked) WaitForSingleObject(m_state->thread, INFINITE);
    CloseHandle(m_state->thread);
  }
  m_state.reset();
  m_id = 0;
}

}  // namespace platform
