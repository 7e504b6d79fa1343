#include "support/platform/named_semaphore.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "support/platform/clock.h"
#include "support/platform/error.h"
#include "support/platform/detail/named_semaphore.h"
#include "support/platform/process.h"
#include "support/platform/runtime_dir.h"
#include "support/platform/win32/system.h"
#include "support/platform/win32/system_error.h"

// The semaphore is the system's own named semaphore (maximum and initial count 1), so anything
// that opens the name with CreateSemaphore shares it. The system does not tell who took a
// semaphore, so the taker also records its identity - pid in the low half, the low 32 bits of
// its creation time in the high half - in a holder word: a named mapping "<name>.holder".
//
// A waiter waits on the semaphore in slices of kHolderCheckMs. When a slice runs out it reads
// the holder word; a taker that no longer exists (TerminateProcess while holding) is replaced
// by exactly one waiter, which swaps the dead identity for its own and so inherits the count
// the dead one never gave back. A process killed while waiting leaves nothing behind: the
// system never hands a dead waiter the count.
// At a process exit the system ends the other threads before the unload handlers run; a count
// that one of them held is taken over by the handler that waits for it, as a dead process's is.
// A taker killed between its wait and the store of its identity (or a releaser killed between
// clearing the word and releasing the count) leaves the count taken and the word 0. Such an
// orphan is taken over the same way once the word has stayed 0 for kOrphanMs while the count
// stayed taken and nobody released: a release count beside the word, bumped by every release
// before it gives the count back, tells a lasting orphan from a word that is 0 at every look
// only because takers and releasers come and go (taking that over let two in at once).
namespace platform {

// The named mapping "<name>.holder".
struct HolderRecord {
  std::atomic<uint64_t> holder;    // identity of the taker, 0 when none is recorded
  std::atomic<uint64_t> releases;  // releases so far
};

struct NamedSemaphore::State {
  HANDLE semaphore = nullptr;
  HolderRecord* record = nullptr;
};

namespace {

static_assert(std::atomic<uint64_t>::is_always_lock_free);

constexpr uint64_t kOrphanMs = 20 * kHolderCheckMs;

uint64_t Self() {
  static const uint64_t self = detail::ReadTakerIdentity();
  return self;
}

}  // namespace

bool NamedSemaphore::Open(const char* name) {
  if (m_state != nullptr) {
    SetLastErrno(EBUSY);
    return false;
  }
  std::wstring wide;
  if (name == nullptr || !ValidObjectName(name) || !win32::Widen(name, wide)) {
    SetLastErrno(EINVAL);
    return false;
  }
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, wide.c_str());
  if (semaphore == nullptr) {
    const DWORD error = GetLastError();
    SetLastErrno(error == ERROR_INVALID_HANDLE ? EEXIST : win32::ErrnoOf(error));  // a mapping's name
    return false;
  }
  void* payload = nullptr;
  size_t size = 0;
  bool created = false;
  const std::string holderName = std::string(name) + ".holder";
  if (!detail::OpenObject(holderName.c_str(), detail::ObjectType::kMapping, sizeof(HolderRecord), nullptr, m_handle,
                          &payload, &size, &created)) {
    CloseHandle(semaphore);
    return false;
  }
  if (size < sizeof(HolderRecord)) {
    detail::CloseObject(m_handle);
    CloseHandle(semaphore);
    SetLastErrno(EINVAL);
    return false;
  }
  m_state = new State{semaphore, static_cast<HolderRecord*>(payload)};
  return true;
}

uint32_t NamedSemaphore::Wait(uint32_t ms) {
  if (m_state == nullptr) {
    SetLastErrno(EBADF);
    return kWaitFailed;
  }
  const uint64_t start = MonotonicNs();
  const uint64_t deadline = ms == kInfinite ? UINT64_MAX : start + uint64_t{ms} * 1000000u;
  uint64_t zeroSince = 0;     // since when the count was seen taken, the word 0 and no release
  uint64_t seenReleases = 0;  // the release count at zeroSince
  for (;;) {
    uint64_t now = MonotonicNs();
    const uint64_t left = deadline > now ? (deadline - now + 999999u) / 1000000u : 0;
    const DWORD slice = static_cast<DWORD>(left < kHolderCheckMs ? left : kHolderCheckMs);
    const DWORD result = WaitForSingleObject(m_state->semaphore, slice);
    if (result == WAIT_OBJECT_0) {
      m_state->record->holder.store(Self(), std::memory_order_release);
      return kWaitObject0;
    }
    if (result != WAIT_TIMEOUT) {
      win32::FailFromSystem();
      return kWaitFailed;
    }
    now = MonotonicNs();
    uint64_t holder = m_state->record->holder.load(std::memory_order_acquire);
    if (holder != 0) {
      zeroSince = 0;
      // Exactly one waiter replaces the dead identity; the others see a live taker again. While
      // this process exits, a count it holds belongs to one of its threads the system ended.
      const bool gone = detail::TakerGone(holder) || (holder == Self() && ProcessEnding());
      if (gone && m_state->record->holder.compare_exchange_strong(holder, Self(), std::memory_order_acq_rel))
        return kWaitAbandoned;
    } else if (const uint64_t releases = m_state->record->releases.load(std::memory_order_acquire);
               zeroSince == 0 || releases != seenReleases) {
      zeroSince = now;
      seenReleases = releases;
    } else if (now - zeroSince >= kOrphanMs * 1000000u &&
               m_state->record->holder.compare_exchange_strong(holder, Self(), std::memory_order_acq_rel)) {
      return kWaitAbandoned;
    }
    if (now >= deadline) return kWaitTimeout;
  }
}

bool NamedSemaphore::Release() {
  if (m_state == nullptr) {
    SetLastErrno(EBADF);
    return false;
  }
  // The word is cleared first: a new taker writes its own identity after its wait.
  const uint64_t old = m_state->record->holder.exchange(0, std::memory_order_acq_rel);
  m_state->record->releases.fetch_add(1, std::memory_order_acq_rel);
  if (!ReleaseSemaphore(m_state->semaphore, 1, nullptr)) {
    const DWORD error = GetLastError();
    if (old != 0) {
      uint64_t empty = 0;
      m_state->record->holder.compare_exchange_strong(empty, old, std::memory_order_acq_rel);
    }
    SetLastErrno(error == ERROR_TOO_MANY_POSTS ? EOVERFLOW : win32::ErrnoOf(error));
    return false;
  }
  return true;
}

void NamedSemaphore::Close() {
  if (m_state == nullptr) return;
  CloseHandle(m_state->semaphore);
  delete m_state;
  m_state = nullptr;
  detail::CloseObject(m_handle);
}

}  // namespace platform
