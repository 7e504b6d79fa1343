#include "support/platform/named_semaphore.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "support/platform/error.h"

namespace platform {

struct NamedSemaphore::State {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  uint32_t count;
  int32_t holder;  // pid of the taker while count is 0
};

namespace {

// A taker that died without releasing is noticed within this time by a waiter.
constexpr long kHolderCheckNs = 50L * 1000 * 1000;

void InitState(void* payload) {
  auto* state = static_cast<NamedSemaphore::State*>(payload);
  pthread_mutexattr_t ma;
  pthread_mutexattr_init(&ma);
  pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&state->mutex, &ma);
  pthread_mutexattr_destroy(&ma);
  pthread_condattr_t ca;
  pthread_condattr_init(&ca);
  pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
  pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
  pthread_cond_init(&state->cond, &ca);
  pthread_condattr_destroy(&ca);
  state->count = 1;
  state->holder = 0;
}

// A process that is gone or a zombie no longer holds anything.
bool ProcessGone(int32_t pid) {
  if (pid <= 0) return false;
  if (kill(pid, 0) == -1) return errno == ESRCH;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "re");
  if (f == nullptr) return false;
  char line[512];
  const bool read = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  if (!read) return false;
  // "pid (comm) S ...": the state follows the last ')'.
  const char* close = nullptr;
  for (const char* p = line; *p != '\0'; ++p)
    if (*p == ')') close = p;
  if (close == nullptr || close[1] != ' ') return false;
  return close[2] == 'Z' || close[2] == 'X';
}

bool LockState(NamedSemaphore::State* state) {
  const int rc = pthread_mutex_lock(&state->mutex);
  if (rc == EOWNERDEAD) {
    // A process died inside a few-instruction critical section: the fields are still whole.
    pthread_mutex_consistent(&state->mutex);
    return true;
  }
  if (rc != 0) {
    SetLastError(rc);
    return false;
  }
  return true;
}

// getpid() is a system call; the uncontended Wait must not pay one. The cache is reset in a
// forked child.
std::atomic<int32_t> g_pid{0};

int32_t OwnPid() {
  int32_t pid = g_pid.load(std::memory_order_relaxed);
  if (pid == 0) {
    static const int registered = pthread_atfork(nullptr, nullptr, [] { g_pid.store(0, std::memory_order_relaxed); });
    (void)registered;
    pid = static_cast<int32_t>(getpid());
    g_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

timespec AddNs(timespec t, long ns) {
  t.tv_nsec += ns;
  while (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    ++t.tv_sec;
  }
  return t;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

bool NamedSemaphore::Open(const char* name) {
  if (m_state != nullptr) {
    SetLastError(EBUSY);
    return false;
  }
  void* payload = nullptr;
  size_t size = 0;
  bool created = false;
  if (!detail::OpenObject(name, detail::ObjectType::kSemaphore, sizeof(State), InitState, m_handle, &payload,
                          &size, &created))
    return false;
  if (size != sizeof(State)) {
    detail::CloseObject(m_handle);
    SetLastError(EPROTO);
    return false;
  }
  m_state = static_cast<State*>(payload);
  return true;
}

uint32_t NamedSemaphore::Wait(uint32_t ms) {
  if (m_state == nullptr) {
    SetLastError(EBADF);
    return kWaitFailed;
  }
  if (!LockState(m_state)) return kWaitFailed;
  uint32_t result = kWaitObject0;
  timespec now{};
  timespec end{};
  if (m_state->count == 0) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    end = AddNs(now, static_cast<long>(ms % 1000u) * 1000000L);
    end.tv_sec += static_cast<time_t>(ms / 1000u);
  }
  while (m_state->count == 0) {
    if (ProcessGone(m_state->holder)) break;  // take it over from a dead taker
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (ms != kInfinite && !Before(now, end)) {
      result = kWaitTimeout;
      break;
    }
    timespec slice = AddNs(now, kHolderCheckNs);
    if (ms != kInfinite && Before(end, slice)) slice = end;
    const int rc = pthread_cond_timedwait(&m_state->cond, &m_state->mutex, &slice);
    if (rc == EOWNERDEAD) pthread_mutex_consistent(&m_state->mutex);
  }
  if (result == kWaitObject0) {
    m_state->count = 0;
    m_state->holder = OwnPid();
  }
  pthread_mutex_unlock(&m_state->mutex);
  return result;
}

bool NamedSemaphore::Release() {
  if (m_state == nullptr) {
    SetLastError(EBADF);
    return false;
  }
  if (!LockState(m_state)) return false;
  const bool ok = m_state->count == 0;
  if (ok) {
    m_state->count = 1;
    m_state->holder = 0;
    pthread_cond_signal(&m_state->cond);
  }
  pthread_mutex_unlock(&m_state->mutex);
  if (!ok) SetLastError(EOVERFLOW);
  return ok;
}

void NamedSemaphore::Close() {
  detail::CloseObject(m_handle);
  m_state = nullptr;
}

}  // namespace platform
