#include "support/fifo.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "support/platform/named_semaphore.h"

namespace {

// Ring arithmetic over capacity n (cells 0..n).
inline int32_t Next(int32_t i, int32_t n) { return i == n ? 0 : i + 1; }
inline int32_t Prev(int32_t i, int32_t n) { return i == 0 ? n : i - 1; }
inline int32_t Stored(int32_t r, int32_t w, int32_t n) {
  const int32_t d = w - r;
  return d < 0 ? d + n + 1 : d;
}

void PutBytes(uint8_t* cells, int32_t n, int32_t& r, int32_t& w, const uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    cells[w] = bytes[i];
    w = Next(w, n);
    if (r == w) r = Next(r, n);
  }
}

int32_t GetBytes(const uint8_t* cells, int32_t n, int32_t& r, int32_t w, uint8_t* out, int32_t count) {
  int32_t i = 0;
  for (; i < count; ++i) {
    if (r == w) break;
    out[i] = cells[r];
    r = Next(r, n);
  }
  return i;
}

// Copies the newest k bytes of the ring (ending before w) into dest[0..k-1] in put order.
void CopyNewest(const uint8_t* cells, int32_t n, int32_t w, int32_t k, uint8_t* dest) {
  int32_t at = w;
  for (int32_t i = k - 1; i >= 0; --i) {
    at = Prev(at, n);
    dest[i] = cells[at];
  }
}

}  // namespace

// ---- FifoCtrl ----

bool FifoCtrl::Create(int32_t size) {
  std::lock_guard<std::mutex> guard(m_lock);
  ResizeLocked(size);
  return true;
}

int32_t FifoCtrl::CountLocked() const { return m_buffer == nullptr ? 0 : Stored(m_read, m_write, m_capacity); }

void FifoCtrl::ResizeLocked(int32_t size) {
  if (size < 0) return;
  m_spare = new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1];
  if (m_spare == nullptr) return;  // out of memory: the FIFO stays as it was
  std::memset(m_spare, 0, static_cast<size_t>(size) + 1);
  int32_t k = 0;
  if (m_buffer != nullptr && m_capacity > 0) {
    k = CountLocked();
    if (k > size) k = size;
    CopyNewest(m_buffer, m_capacity, m_write, k, m_spare);
  }
  delete[] m_buffer;
  m_buffer = m_spare;
  m_spare = nullptr;
  m_capacity = size;
  m_read = 0;
  m_write = k;
}

void FifoCtrl::Put(const void* bytes, int32_t count) {
  if (bytes == nullptr || count <= 0) return;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_buffer == nullptr) return;
  PutBytes(m_buffer, m_capacity, m_read, m_write, static_cast<const uint8_t*>(bytes), count);
}

int32_t FifoCtrl::Get(void* buffer, int32_t count) {
  if (buffer == nullptr || count <= 0) return 0;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_buffer == nullptr) return 0;
  return GetBytes(m_buffer, m_capacity, m_read, m_write, static_cast<uint8_t*>(buffer), count);
}

int32_t FifoCtrl::Count() {
  std::lock_guard<std::mutex> guard(m_lock);
  return CountLocked();
}

void FifoCtrl::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_read = m_write;
}

void FifoCtrl::Resize(int32_t size) {
  std::lock_guard<std::mutex> guard(m_lock);
  ResizeLocked(size);
}

int32_t FifoCtrl::Capacity() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_capacity;
}

void FifoCtrl::Free() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_capacity = m_read = m_write = 0;
  delete[] m_buffer;
  delete[] m_spare;
  m_buffer = m_spare = nullptr;
}

// ---- ShareFifo ----

// The mapping's layout. The read and write indexes share one 64-bit word (read in the low half,
// write in the high half), so that one store publishes a whole Put or Get: a process killed at
// any instruction of an operation leaves the ring as it was before or after it. Only Resize,
// which moves the bytes in place, is not written that way: it marks itself in `resizing`, and
// the process that takes the lock over from a resizer that died finds the mark and empties the
// FIFO (bytes lost, never garbled).
struct ShareFifo::Header {
  int32_t users;
  int32_t capacity;
  std::atomic<uint64_t> position;
  uint8_t cells[kMaxCapacity + 1];
  std::atomic<uint8_t> resizing;
  std::atomic<uint16_t> journal;  // write index + 1 of an announced Put, 0 when none
};
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint16_t>::is_always_lock_free);
static_assert(offsetof(ShareFifo::Header, journal) + sizeof(uint16_t) <= ShareFifo::kMapSize);

namespace {

uint64_t Position(int32_t r, int32_t w) { return static_cast<uint32_t>(r) | uint64_t{static_cast<uint32_t>(w)} << 32; }
int32_t ReadOf(uint64_t position) { return static_cast<int32_t>(static_cast<uint32_t>(position)); }
int32_t WriteOf(uint64_t position) { return static_cast<int32_t>(static_cast<uint32_t>(position >> 32)); }

// The header is shared with other processes: indices are trusted only when in range. A
// damaged header is reset to an empty FIFO rather than used to index out of the mapping.
bool Sane(ShareFifo::Header* h) {
  if (h->capacity < 1 || h->capacity > ShareFifo::kMaxCapacity) return false;
  const uint64_t p = h->position.load(std::memory_order_relaxed);
  const int32_t r = ReadOf(p), w = WriteOf(p);
  if (r < 0 || r > h->capacity || w < 0 || w > h->capacity) h->position.store(0, std::memory_order_relaxed);
  return true;
}

}  // namespace

bool ShareFifo::Lock() {
  if (m_smph == nullptr || m_header == nullptr) return false;
  const uint32_t result = m_smph->Lock(platform::kInfinite);
  if (result == platform::kWaitAbandoned && m_header->resizing.load(std::memory_order_relaxed) != 0) {
    // A resizer died moving the bytes: keep its capacity when it is usable, drop the bytes.
    if (m_header->capacity < 1 || m_header->capacity > kMaxCapacity) m_header->capacity = kDefaultCapacity;
    m_header->position.store(0, std::memory_order_relaxed);
    m_header->resizing.store(0, std::memory_order_relaxed);
  }
  return platform::Taken(result);
}

void ShareFifo::Unlock() { m_smph->Unlock(); }

bool ShareFifo::Open(const char* name, int32_t size) {
  if (name == nullptr || m_map != nullptr || m_smph != nullptr) return false;
  char objectName[300];
  m_map = new (std::nothrow) MapFile;
  if (m_map == nullptr) return false;
  int n = std::snprintf(objectName, sizeof objectName, "%sMap.Map", name);
  if (n < 0 || static_cast<size_t>(n) >= sizeof objectName || !m_map->Open(objectName, kMapSize) ||
      m_map->Size() < kMapSize)
    return false;
  m_header = static_cast<Header*>(m_map->View());
  m_smph = new (std::nothrow) SmphCtrl;
  if (m_smph == nullptr) return false;
  n = std::snprintf(objectName, sizeof objectName, "%sSmph", name);
  if (n < 0 || static_cast<size_t>(n) >= sizeof objectName || !m_smph->Create(objectName)) return false;
  if (!Lock()) return false;
  m_attached = true;
  if (++m_header->users == 1 || !Sane(m_header)) ResizeLocked(size);
  Unlock();
  return true;
}

void ShareFifo::ResizeLocked(int32_t size) {
  if (size > kMaxCapacity) size = kMaxCapacity;
  if (size <= 0) size = kDefaultCapacity;
  Header* h = m_header;
  if (h->capacity == 0 || !Sane(h)) {
    h->capacity = size;
    h->position.store(0, std::memory_order_relaxed);
    return;
  }
  const uint64_t p = h->position.load(std::memory_order_relaxed);
  const int32_t r = ReadOf(p), w = WriteOf(p);
  int32_t k = Stored(r, w, h->capacity);
  if (k > size) k = size;
  if (r <= w && w <= size) {
    // The newest k bytes already lie in cells 0..size in order: each store leaves a valid FIFO
    // under the old capacity and the new one, so nothing needs the resizing mark. This is the
    // common case of every process configuring the same capacity.
    h->position.store(Position(w - k, w), std::memory_order_release);
    h->capacity = size;
    return;
  }
  std::vector<uint8_t> temp(h->cells, h->cells + kMaxCapacity + 1);
  h->resizing.store(1, std::memory_order_relaxed);
  CopyNewest(temp.data(), h->capacity, WriteOf(p), k, h->cells);
  h->capacity = size;
  h->position.store(Position(0, k), std::memory_order_relaxed);
  h->resizing.store(0, std::memory_order_release);
}

void ShareFifo::Put(const void* bytes, int32_t count) {
  if (bytes == nullptr || count <= 0 || !Lock()) return;
  Header* h = m_header;
  if (Sane(h)) {
    const int32_t n = h->capacity;
    const auto* in = static_cast<const uint8_t*>(bytes);
    if (count > n) {  // only the newest n bytes stay
      in += count - n;
      count = n;
    }
    const uint64_t p = h->position.load(std::memory_order_relaxed);
    int32_t r = ReadOf(p);
    int32_t w = WriteOf(p);
    const int32_t room = n - Stored(r, w, n);
    if (count > room) {  // the oldest bytes make way: dropped first, then overwritten
      r = (r + count - room) % (n + 1);
      h->position.store(Position(r, w), std::memory_order_release);
    }
    for (int32_t i = 0; i < count; ++i) {
      h->cells[w] = in[i];
      w = Next(w, n);
    }
    h->position.store(Position(r, w), std::memory_order_release);
  }
  Unlock();
}

int32_t ShareFifo::Get(void* buffer, int32_t count) {
  if (buffer == nullptr || count <= 0 || !Lock()) return 0;
  int32_t got = 0;
  if (Sane(m_header)) {
    const uint64_t p = m_header->position.load(std::memory_order_relaxed);
    int32_t r = ReadOf(p);
    got = GetBytes(m_header->cells, m_header->capacity, r, WriteOf(p), static_cast<uint8_t*>(buffer), count);
    m_header->position.store(Position(r, WriteOf(p)), std::memory_order_release);
  }
  Unlock();
  return got;
}

int32_t ShareFifo::Count() {
  if (!Lock()) return 0;
  int32_t n = 0;
  if (Sane(m_header)) {
    const uint64_t p = m_header->position.load(std::memory_order_relaxed);
    n = Stored(ReadOf(p), WriteOf(p), m_header->capacity);
  }
  Unlock();
  return n;
}

void ShareFifo::Clear() {
  if (!Lock()) return;
  const int32_t w = WriteOf(m_header->position.load(std::memory_order_relaxed));
  m_header->position.store(Position(w, w), std::memory_order_release);
  Unlock();
}

void ShareFifo::Resize(int32_t size) {
  if (!Lock()) return;
  ResizeLocked(size);
  Unlock();
}

int32_t ShareFifo::Capacity() {
  if (!Lock()) return 0;
  const int32_t n = m_header->capacity;
  Unlock();
  return n;
}

void ShareFifo::AnnouncePut() {
  if (!Lock()) return;
  if (Sane(m_header)) {
    const int32_t w = WriteOf(m_header->position.load(std::memory_order_relaxed));
    m_header->journal.store(static_cast<uint16_t>(w + 1), std::memory_order_release);
  }
  Unlock();
}

int ShareFifo::AnnouncedPutDone() {
  if (!Lock()) return -1;
  const int32_t mark = m_header->journal.load(std::memory_order_acquire);
  int done = -1;
  if (mark != 0 && Sane(m_header)) done = WriteOf(m_header->position.load(std::memory_order_relaxed)) != mark - 1;
  Unlock();
  return done;
}

void ShareFifo::EndAnnouncement() {
  if (!Lock()) return;
  m_header->journal.store(0, std::memory_order_release);
  Unlock();
}

void ShareFifo::Close() {
  if (m_attached && Lock()) {
    --m_header->users;
    Unlock();
  }
  m_attached = false;
  if (m_smph != nullptr) {
    m_smph->Close();
    delete m_smph;
    m_smph = nullptr;
  }
  if (m_map != nullptr) {
    m_map->Close();
    delete m_map;
    m_map = nullptr;
  }
  m_header = nullptr;
}
