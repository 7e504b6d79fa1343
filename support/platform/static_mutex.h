// A mutex that is constant-initialised, so a global object with a constexpr constructor can
// hold one and be used before (and after) dynamic initialisation. std::mutex is such a mutex on
// Linux; MinGW's is not, so Windows has its own (a slim reader/writer lock used exclusively).
// While a Windows process exits, its other threads are already gone (one may have been ended
// holding the lock) and the exiting thread is alone: there the lock is neither taken nor given.
#pragma once

#if defined(_WIN32)
namespace platform {

class StaticMutex {
 public:
  constexpr StaticMutex() noexcept = default;
  StaticMutex(const StaticMutex&) = delete;
  StaticMutex& operator=(const StaticMutex&) = delete;
  void lock();
  void unlock();

 private:
  void* m_lock = nullptr;  // the SRWLOCK's one pointer; zero is its unlocked state
};

}  // namespace platform
#else
#include <mutex>

namespace platform {
using StaticMutex = std::mutex;
}  // namespace platform
#endif
