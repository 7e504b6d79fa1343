// One worker thread with a start gate.
//
// Start(suspended = true) creates the thread parked at a gate; Resume opens the gate and the
// procedure runs. Release() of a thread that was never resumed closes the gate for good: the
// thread leaves without running its procedure and is joined, so no parked thread outlives its
// owner (and none is left at process exit). Release() of a resumed, still running thread
// detaches it: it finishes on its own, holding its own share of the gate state.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class Thread {
 public:
  using Procedure = uint32_t (*)(void* parameter);
  static constexpr uint32_t kNoExitCode = 0xFFFFFFFFu;

  Thread() = default;
  ~Thread() { Release(); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Fails when a thread is already held or the OS refuses (LastErrno set).
  bool Start(Procedure procedure, void* parameter, bool suspended);
  // Opens the gate; false when there is no thread or it was already resumed.
  bool Resume();
  // Waits for the procedure to return and gives its exit code. A thread that was never
  // resumed cannot end: kNoExitCode at once instead of waiting for ever.
  uint32_t Join();
  // Gives up the thread as described above; nothing is held afterwards.
  void Release();
  bool Held() const { return m_state != nullptr; }
  // Small number identifying the thread (0 when none).
  uint32_t Id() const { return m_id; }

  struct State;

 private:
  std::shared_ptr<State> m_state;
  uint32_t m_id = 0;
};

}  // namespace platform
