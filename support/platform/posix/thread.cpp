/*
 * Runs a Thread::State on a pthread. StartSystemThread hands the new thread a heap-allocated
 * shared_ptr copy, which ThreadMain takes ownership of, so the state lives at least as long as the
 * running thread. WaitSystemThread and DetachSystemThread each act at most once, because the
 * joined flag turns later calls of either into no-ops.
 */
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/platform/detail/thread.h"
#include "support/platform/error.h"

namespace platform::detail {

struct SystemThread {
  pthread_t thread{};
  bool joined = false;  // joined or detached: the pthread_t no longer names a thread to wait for
};

void FreeSystemThread::operator()(SystemThread* thread) const { delete thread; }

namespace {

void* ThreadMain(void* arg) {
  std::unique_ptr<std::shared_ptr<Thread::State>> share(static_cast<std::shared_ptr<Thread::State>*>(arg));
  RunThread(**share, static_cast<uint32_t>(syscall(SYS_gettid)));
  return nullptr;
}

}  // namespace

bool StartSystemThread(const std::shared_ptr<Thread::State>& state) {
  state->system.reset(new SystemThread);
  // If pthread_create fails, no thread takes this copy, so it is deleted here.
  auto* share = new std::shared_ptr<Thread::State>(state);
  const int rc = pthread_create(&state->system->thread, nullptr, ThreadMain, share);
  if (rc != 0) {
    delete share;
    SetLastErrno(rc);
    return false;
  }
  return true;
}

void WaitSystemThread(Thread::State& state) {
  if (state.system->joined) return;
  pthread_join(state.system->thread, nullptr);
  state.system->joined = true;
}

void DetachSystemThread(Thread::State& state) {
  if (state.system->joined) return;
  pthread_detach(state.system->thread);
  state.system->joined = true;
}

}  // namespace platform::detail
