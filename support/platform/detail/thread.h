// What thread.cpp shares with the system halves (internal): the state of one thread and the
// system calls each half makes for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "support/platform/thread.h"

namespace platform::detail {

// The system's own thread behind a Thread (its handles), defined by each half.
struct SystemThread;
struct FreeSystemThread {
  void operator()(SystemThread* thread) const;
};

}  // namespace platform::detail

namespace platform {

struct Thread::State {
  enum class Gate { kClosed, kOpen, kCancelled };
  std::mutex mutex;
  std::condition_variable changed;
  Gate gate = Gate::kClosed;
  std::atomic<uint32_t> exitCode{kNoExitCode};
  Procedure procedure = nullptr;
  void* parameter = nullptr;
  std::atomic<uint32_t> tid{0};
  std::unique_ptr<detail::SystemThread, detail::FreeSystemThread> system;
};

}  // namespace platform

namespace platform::detail {

// Run by the new thread itself: records its id `tid`, waits at the gate and runs the procedure
// unless the gate was closed for good.
void RunThread(Thread::State& state, uint32_t tid);

// Starts a thread that calls RunThread and ends; it holds its own share of `state`, so a
// detached thread never outlives it. Sets state->system. False with LastErrno set.
bool StartSystemThread(const std::shared_ptr<Thread::State>& state);
// Until the thread's procedure returned or was skipped (or the thread ended without it).
void WaitSystemThread(Thread::State& state);
// Lets a running thread finish on its own.
void DetachSystemThread(Thread::State& state);

}  // namespace platform::detail
