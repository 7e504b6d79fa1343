// The device behaviour over the mapped bytes of a device file (layout in device_layout.h):
// positioned transfers of link memory, the fault switches and the driver's control requests.
// It makes no system call; the platform device API runs the board libraries' requests through
// it, and the simulator's device files (sim/device.h) inspect and drive devices with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/wire/board_types.h"
#include "support/wire/device_layout.h"

namespace wire {

// The device behaviour over a mapping of a device file. Copyable view; does not own the bytes.
class DeviceImage {
 public:
  DeviceImage() = default;
  DeviceImage(void* base, size_t bytes) : m_base(static_cast<unsigned char*>(base)), m_bytes(bytes) {}

  // Writes a fresh header for the board type and zero-fills the rest. bytes >= kFileBytes.
  static bool Format(void* base, size_t bytes, BoardType type);

  // True when the bytes hold a device of this format.
  bool Valid() const;
  DeviceHeader& Header() const { return *reinterpret_cast<DeviceHeader*>(m_base); }
  BoardType Type() const { return static_cast<BoardType>(Header().boardType); }

  // Positioned transfer of link memory as the driver does it: true when all bytes moved.
  // Refused (false, nothing moved) when a fault switch is on, the buffer is null with a
  // non-zero count, or any byte of [byteOffset, byteOffset + bytes) lies outside link memory.
  // A write leaves stuck words unchanged and still succeeds. *error receives the reason.
  // With a clock set, a read shows a link that does not cycle (kStatusNoAnswer, kSsrLinkDown).
  // The length is in bytes, except on the MVXMst driver, which counts words in it.
  bool Read(int64_t byteOffset, void* buffer, int64_t length, int* error);
  bool Write(int64_t byteOffset, const void* buffer, int64_t length, int* error);

  // The control requests. Register requests are interpreted by inSize (40, 28, 24 bytes); the
  // record's buffer address is dereferenced in the calling process. Board information answers
  // with the stored record: outSize 40 or 28 gets its first outSize bytes, outSize 12 gets the
  // three 32-bit words at offsets 0, 4 and 24 of it.
  bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned,
               int* error);

  // A register request record as Control reads it: false for a size other than 40, 28 or 24.
  // A driver that serves callers in another address space reads the fields itself.
  struct RegisterFields {
    uint32_t direction;  // 0 read from the space, 1 write to it
    uint64_t address;    // the caller's buffer
    int32_t offset;
    int32_t size;
  };
  static bool ParseRegisterRecord(const void* record, uint32_t recordSize, RegisterFields* fields);

  // Bytes a positioned transfer of `length` moves: the length itself, or twice it on the
  // MVXMst device, which counts words.
  int64_t TransferBytes(int64_t length) const;

  // Direct access for simulators and tests: no faults, no counters, stuck words ignored.
  uint16_t PeekWord(uint32_t word) const;
  void PokeWord(uint32_t word, uint16_t value);
  uint16_t PeekGnc(uint32_t byteOffset) const;  // aligned 16-bit register
  void PokeGnc(uint32_t byteOffset, uint16_t value);
  uint16_t PeekCfr(uint32_t byteOffset) const;
  void PokeCfr(uint32_t byteOffset, uint16_t value);
  unsigned char* InfoRecord() const { return m_base + kInfoOffset; }

  // Board-number switch 0..3 as the board type's probe reads it: bits 8 and 11 of the board
  // control word (active low), bits 8 and 9 of GNC word 6 (VX20eMst), or the first generation's
  // switch word 1026 of line 0 (-1: a board without a switch, any of bits 2..7 set). Setting it
  // changes only those bits; on the first generation a negative number means no switch.
  int Switch() const;
  void SetSwitch(int number);

  void SetFailRead(bool on);
  void SetFailWrite(bool on);
  void SetFailControl(uint32_t controlFaultBits);
  // Adds a link word that refuses to change; false when the list is full or word out of range.
  bool AddStuckWord(uint32_t word);
  void ClearStuckWords();
  bool IsStuck(uint32_t word) const;

  // The positioned writes since `first` (a journalCount taken before), oldest first, at most
  // the kJournalEntries newest; returns how many were copied into out (room for max).
  uint32_t JournalSince(uint64_t first, JournalEntry* out, uint32_t max) const;
  uint64_t JournalCount() const;

  uint32_t ResetCount() const;
  uint64_t ReadCount() const;
  uint64_t WriteCount() const;
  uint64_t ControlCount() const;

  // The clock (monotonic ns, system-wide) that Read and LinkStateNow judge the link by; none:
  // reads show the words as stored.
  void SetClock(uint64_t (*nowNs)()) { m_clock = nowNs; }

  // The link record. A simulator attaches when it takes the device, stamps every cycle and
  // detaches when it stops; a simulator killed stops stamping, and the watchdog notices.
  void AttachLink(uint32_t pid, uint32_t cycleUs, uint32_t lines, uint32_t windowWords, uint64_t nowNs);
  void LinkCycled(uint64_t nowNs);
  void DetachLink();
  LinkState LinkStateAt(uint64_t nowNs) const;
  // Nanoseconds since the last cycle at nowNs (0 when none was run or the clock is behind).
  uint64_t LinkIdleNs(uint64_t nowNs) const;

 private:
  void Journal(int64_t byteOffset, int64_t length, const void* buffer, int64_t bytes);
  bool Register(unsigned char* space, uint32_t spaceBytes, const void* record, uint32_t recordSize, int* error);
  // Sets the link-down bits in the words of buffer (link bytes [byteOffset, +bytes)).
  void ShowLinkDown(uint32_t byteOffset, unsigned char* buffer, uint32_t bytes) const;
  unsigned char* m_base = nullptr;
  size_t m_bytes = 0;
  uint64_t (*m_clock)() = nullptr;
};

}  // namespace wire
