// Byte FIFOs that overwrite their oldest byte when full and keep the newest bytes on resize.
//
// Ring of capacity N: N + 1 cells, read index r, write index w; empty when r == w.
// FifoCtrl lives in this process's heap behind a mutex; ShareFifo lives in a named mapping
// ("<name>Map.Map", 40980 bytes) behind a named semaphore ("<name>Smph"), so every process
// that opens the same name shares one FIFO. A process killed inside a ShareFifo operation
// leaves the FIFO valid: as before or after a Put, Get or Clear, and empty after a Resize.
#pragma once

#include <cstdint>
#include <mutex>

#include "support/mapfile.h"
#include "support/smphctrl.h"

class FifoCtrl {
 public:
  FifoCtrl() = default;
  virtual ~FifoCtrl() { Free(); }
  FifoCtrl(const FifoCtrl&) = delete;
  FifoCtrl& operator=(const FifoCtrl&) = delete;

  // Makes the FIFO usable with capacity `size` (as Resize). A negative size is ignored.
  bool Create(int32_t size);
  void Put(const void* bytes, int32_t count);
  int32_t Get(void* buffer, int32_t count);
  int32_t Count();
  void Clear();
  // New capacity `size` (>= 0), keeping the newest min(size, Count()) bytes in order.
  void Resize(int32_t size);
  void Free();
  int32_t Capacity();

 private:
  void ResizeLocked(int32_t size);
  int32_t CountLocked() const;

  std::mutex m_lock;
  int32_t m_capacity = 0;
  int32_t m_read = 0;
  int32_t m_write = 0;
  uint8_t* m_buffer = nullptr;
  uint8_t* m_spare = nullptr;
};

class ShareFifo {
 public:
  static constexpr int32_t kMaxCapacity = 40960;
  static constexpr int32_t kDefaultCapacity = 4096;
  static constexpr int32_t kMapSize = 40980;

  ShareFifo() = default;
  virtual ~ShareFifo() { Close(); }
  ShareFifo(const ShareFifo&) = delete;
  ShareFifo& operator=(const ShareFifo&) = delete;

  // Attaches to the FIFO `name`; the first user of a fresh FIFO sets its capacity (size limited
  // to 1..40960, 0 or less meaning 4096). False when the mapping or semaphore cannot be had or
  // the object is already open.
  bool Open(const char* name, int32_t size);
  void Put(const void* bytes, int32_t count);
  int32_t Get(void* buffer, int32_t count);
  int32_t Count();
  void Clear();
  void Resize(int32_t size);
  int32_t Capacity();
  // For a writer that must not put a block twice if it dies between its Put and the step that
  // marks the block as taken elsewhere (the serial unit's receive acknowledge): AnnouncePut
  // records the write position in the FIFO before the Put, EndAnnouncement clears it after that
  // step. A writer that takes over from a dead one asks AnnouncedPutDone: 1 when the announced
  // Put happened, 0 when it did not, -1 when nothing is announced. Sound while only that writer
  // puts and nobody resizes between AnnouncePut and EndAnnouncement.
  void AnnouncePut();
  int AnnouncedPutDone();
  void EndAnnouncement();
  void Close();

  struct Header;

 private:
  bool Lock();
  void Unlock();
  void ResizeLocked(int32_t size);

  Header* m_header = nullptr;
  MapFile* m_map = nullptr;
  SmphCtrl* m_smph = nullptr;
  bool m_attached = false;
};
