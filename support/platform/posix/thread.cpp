#include "support/platform/thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "support/platform/error.h"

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
  pthread_t thread{};
  std::atomic<uint32_t> tid{0};
};

namespace {

void* ThreadMain(void* arg) {
  // The thread owns one share of the state so that a detached thread never outlives it.
  std::unique_ptr<std::shared_ptr<Thread::State>> holder(static_cast<std::shared_ptr<Thread::State>*>(arg));
  Thread::State& state = **holder;
  state.tid.store(static_cast<uint32_t>(syscall(SYS_gettid)), std::memory_order_release);
  {
    std::unique_lock<std::mutex> lock(state.mutex);
    state.changed.notify_all();
    state.changed.wait(lock, [&] { return state.gate != Thread::State::Gate::kClosed; });
    if (state.gate == Thread::State::Gate::kCancelled) return nullptr;
  }
  const uint32_t code = state.procedure(state.parameter);
  std::lock_guard<std::mutex> lock(state.mutex);
  state.exitCode = code;
  return nullptr;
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
  auto* share = new std::shared_ptr<State>(state);
  const int rc = pthread_create(&state->thread, nullptr, ThreadMain, share);
  if (rc != 0) {
    delete share;
    SetLastErrno(rc);
    return false;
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
  if (!m_state->joined) {
    pthread_join(m_state->thread, nullptr);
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
    if (parked)
      pthread_join(m_state->thread, nullptr);
    else
      pthread_detach(m_state->thread);
  }
  m_state.reset();
  m_id = 0;
}

}  // namespace platform
