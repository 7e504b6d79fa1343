#include "support/fifo.h"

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

struct ShareFifo::Header {
  int32_t users;
  int32_t capacity;
  int32_t read;
  int32_t write;
  uint8_t cells[kMaxCapacity + 1];
};
static_assert(sizeof(ShareFifo::Header) <= ShareFifo::kMapSize);

namespace {

// The header is shared with other processes: indices are trusted only when in range. A
// damaged header is reset to an empty FIFO rather than used to index out of the mapping.
bool Sane(ShareFifo::Header* h) {
  if (h->capacity < 1 || h->capacity > ShareFifo::kMaxCapacity) return false;
  if (h->read < 0 || h->read > h->capacity || h->write < 0 || h->write > h->capacity) {
    h->read = h->write = 0;
  }
  return true;
}

}  // namespace

bool ShareFifo::Lock() {
  return m_smph != nullptr && m_header != nullptr && m_smph->Lock(platform::kInfinite) == platform::kWaitObject0;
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
    h->read = h->write = 0;
    return;
  }
  int32_t k = Stored(h->read, h->write, h->capacity);
  if (k > size) k = size;
  std::vector<uint8_t> temp(h->cells, h->cells + kMaxCapacity + 1);
  CopyNewest(temp.data(), h->capacity, h->write, k, h->cells);
  h->capacity = size;
  h->read = 0;
  h->write = k;
}

void ShareFifo::Put(const void* bytes, int32_t count) {
  if (bytes == nullptr || count <= 0 || !Lock()) return;
  if (Sane(m_header))
    PutBytes(m_header->cells, m_header->capacity, m_header->read, m_header->write, static_cast<const uint8_t*>(bytes),
             count);
  Unlock();
}

int32_t ShareFifo::Get(void* buffer, int32_t count) {
  if (buffer == nullptr || count <= 0 || !Lock()) return 0;
  int32_t n = 0;
  if (Sane(m_header))
    n = GetBytes(m_header->cells, m_header->capacity, m_header->read, m_header->write, static_cast<uint8_t*>(buffer),
                 count);
  Unlock();
  return n;
}

int32_t ShareFifo::Count() {
  if (!Lock()) return 0;
  const int32_t n = Sane(m_header) ? Stored(m_header->read, m_header->write, m_header->capacity) : 0;
  Unlock();
  return n;
}

void ShareFifo::Clear() {
  if (!Lock()) return;
  m_header->read = m_header->write;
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
