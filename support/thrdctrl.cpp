#include "support/thrdctrl.h"

bool ThrdCtrl::Start(Procedure procedure, void* parameter, bool suspended) {
  if (m_thread.Held()) return false;  // the running thread and its flags stay as they are
  // Flags first: the procedure may read them as soon as it runs.
  m_ended.store(0, std::memory_order_release);
  m_stopRequest.store(0, std::memory_order_release);
  if (!m_thread.Start(procedure, parameter, suspended)) {
    m_threadId = 0;
    m_suspended = 0;
    m_ended.store(1, std::memory_order_release);
    m_stopRequest.store(1, std::memory_order_release);
    return false;
  }
  m_threadId = m_thread.Id();
  m_suspended = suspended ? 1 : 0;
  return true;
}

bool ThrdCtrl::Resume() {
  if (!m_thread.Held() || !m_thread.Resume()) return false;
  m_suspended = 0;
  return true;
}

uint32_t ThrdCtrl::WaitEnd() { return m_thread.Join(); }

void ThrdCtrl::Stop(bool wait) {
  if (!m_thread.Held()) return;
  if (m_suspended == 0) {
    m_stopRequest.store(1, std::memory_order_release);
    // Joined also when its loop has already said it ended: the thread still runs the code after
    // the loop (a last log line reading its parameter, its return), so what it reads may be
    // freed, or its library unloaded, only once it has returned.
    if (wait) WaitEnd();
  }
  m_threadId = 0;
  m_thread.Release();
}
