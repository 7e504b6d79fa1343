/*
 * Runs one system thread behind a gate held in a State shared by the owner and the thread.
 * RunThread publishes the thread id and wakes Start, then parks until Resume opens the gate or
 * Release cancels it. Every gate change is made under State::mutex and followed by notify_all on
 * changed. Join and Release read the gate first, so a thread that can never run is neither waited
 * for without end nor left parked.
 */
#include "support/platform/thread.h"

#include <cerrno>

#include "support/platform/detail/thread.h"
#include "support/platform/error.h"

namespace platform {

namespace detail {

void RunThread(Thread::State& state, uint32_t tid) {
  // The id is stored before the lock is taken and the notify is sent under it, so Start's
  // predicate cannot miss the wake-up.
  state.tid.store(tid, std::memory_order_release);
  {
    std::unique_lock<std::mutex> lock(state.mutex);
    state.changed.notify_all();
    state.changed.wait(lock, [&] { return state.gate != Thread::State::Gate::kClosed; });
    // A cancelled thread returns without running the procedure and leaves exitCode untouched.
    if (state.gate == Thread::State::Gate::kCancelled) return;
  }
  state.exitCode.store(state.procedure(state.parameter), std::memory_order_release);
}

}  // namespace detail

bool Thread::Start(Procedure procedure, void* parameter, bool suspended) {
  if (m_state != nullptr || procedure == nullptr) {
    SetLastErrno(m_state != nullptr ? EBUSY : EINVAL);
    return false;
  }
  auto state = std::make_shared<State>();
  state->procedure = procedure;
  state->parameter = parameter;
  state->gate = suspended ? State::Gate::kClosed : State::Gate::kOpen;
  if (!detail::StartSystemThread(state)) return false;
  {
    // Wait until the thread has its id, so Id() is valid right after Start.
    std::unique_lock<std::mutex> lock(state->mutex);
    // The wait needs RunThread to store a nonzero id; a zero would never end it.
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
    // A closed gate means the procedure cannot start, so waiting would never end.
    if (m_state->gate == State::Gate::kClosed) {
      SetLastErrno(EDEADLK);
      return kNoExitCode;
    }
  }
  detail::WaitSystemThread(*m_state);
  return m_state->exitCode.load(std::memory_order_acquire);
}

void Thread::Release() {
  if (m_state == nullptr) return;
  bool parked = false;
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Only a closed gate is cancelled; an open one may already be running the procedure, so it is
    // detached instead.
    if (m_state->gate == State::Gate::kClosed) {
      m_state->gate = State::Gate::kCancelled;
      m_state->changed.notify_all();
      parked = true;
    }
  }
  // A parked thread leaves at once and is waited for; a detached one finishes on its own,
  // holding its share of the state.
  if (parked)
    detail::WaitSystemThread(*m_state);
  else
    detail::DetachSystemThread(*m_state);
  m_state.reset();
  m_id = 0;
}

}  // namespace platform
