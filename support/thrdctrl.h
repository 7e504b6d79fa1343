// One worker thread, optionally started suspended.
//
// The thread's loop polls StopRequested() on every turn and calls SetEnded() when it leaves;
// both flags are atomics, so each read sees the other side's latest write.
// A thread started suspended and never resumed does not stay parked: Stop (and the
// destructor) let it leave without running its procedure, so no thread is left behind.
#pragma once

#include <atomic>
#include <cstdint>

#include "support/platform/thread.h"

class ThrdCtrl {
 public:
  using Procedure = platform::Thread::Procedure;

  ThrdCtrl() = default;
  virtual ~ThrdCtrl() { Stop(false); }
  ThrdCtrl(const ThrdCtrl&) = delete;
  ThrdCtrl& operator=(const ThrdCtrl&) = delete;

  // `parameter` must outlive the thread.
  bool Start(Procedure procedure, void* parameter, bool suspended);
  bool Resume();
  // Waits for the thread's end and returns its exit code (0xFFFFFFFF when there is no thread
  // or it was never resumed).
  uint32_t WaitEnd();
  // Asks a running thread to stop (and waits for it to return when `wait`, also after its loop
  // has called SetEnded), then lets go of it.
  void Stop(bool wait);

  bool StopRequested() const { return m_stopRequest.load(std::memory_order_acquire) != 0; }
  bool Ended() const { return m_ended.load(std::memory_order_acquire) != 0; }
  void SetEnded() { m_ended.store(1, std::memory_order_release); }
  bool Suspended() const { return m_suspended != 0; }
  uint32_t ThreadId() const { return m_threadId; }
  std::atomic<int32_t>& StopRequest() { return m_stopRequest; }
  std::atomic<int32_t>& EndedFlag() { return m_ended; }

 private:
  platform::Thread m_thread;
  uint32_t m_threadId = 0;
  int32_t m_suspended = 0;
  std::atomic<int32_t> m_ended{1};
  std::atomic<int32_t> m_stopRequest{1};
};
