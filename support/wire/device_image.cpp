// Device behaviour over mapped bytes: transfers, faults and the control requests. No system
// calls here; the platform device API and the device file class run on top of it.
#include "support/wire/device_image.h"

#include <cstdint>
#include <cstring>

#include "support/wire/driver_requests.h"
#include "support/wire/line_window.h"

namespace wire {
namespace {

// Header fields are read and written as single relaxed atomic accesses, because other threads or
// processes may touch them at the same time. No ordering is implied.
template <class T>
T LoadRelaxed(const T* p) {
  return __atomic_load_n(p, __ATOMIC_RELAXED);
}
template <class T>
void StoreRelaxed(T* p, T v) {
  __atomic_store_n(p, v, __ATOMIC_RELAXED);
}

// Link and register words move as whole 16-bit atomic accesses, acquire on load and release on
// store, so a reader never sees half a word. p must be 2-byte aligned.
uint16_t LoadWord(const unsigned char* p) {
  return __atomic_load_n(reinterpret_cast<const uint16_t*>(p), __ATOMIC_ACQUIRE);
}
void StoreWord(unsigned char* p, uint16_t v) { __atomic_store_n(reinterpret_cast<uint16_t*>(p), v, __ATOMIC_RELEASE); }

// Copies [offset, offset + bytes) of a space whose start is 2-byte aligned, a whole aligned
// word per atomic access and an odd leading or trailing byte with a one-byte atomic access.
void CopyOut(const unsigned char* space, uint32_t offset, unsigned char* out, uint32_t bytes) {
  // Example: offset 3 and bytes 4 cover bytes 3..6. Byte 3 is copied alone because it is odd,
  // bytes 4..5 as one word, then byte 6 alone because 6 + 2 exceeds end 7.
  uint32_t p = offset;
  const uint32_t end = offset + bytes;
  while (p < end) {
    if ((p & 1u) == 0 && p + 2 <= end) {
      const uint16_t w = LoadWord(space + p);
      // memcpy places the word into out, which need not be aligned.
      std::memcpy(out + (p - offset), &w, 2);
      p += 2;
    } else {
      out[p - offset] = __atomic_load_n(space + p, __ATOMIC_ACQUIRE);
      ++p;
    }
  }
}

// As CopyOut in the other direction; a word for which keep(word index) is true is skipped.
template <class Keep>
void CopyIn(unsigned char* space, uint32_t offset, const unsigned char* in, uint32_t bytes, Keep keep) {
  uint32_t p = offset;
  const uint32_t end = offset + bytes;
  while (p < end) {
    if ((p & 1u) == 0 && p + 2 <= end) {
      // keep gets the word index p / 2, so a stuck word's lone odd byte is skipped as well as its
      // whole-word store.
      if (!keep(p / 2)) {
        uint16_t w;
        std::memcpy(&w, in + (p - offset), 2);
        StoreWord(space + p, w);
      }
      p += 2;
    } else {
      if (!keep(p / 2)) __atomic_store_n(space + p, in[p - offset], __ATOMIC_RELEASE);
      ++p;
    }
  }
}

// True when [offset, offset + bytes) lies within [0, limit).
bool InRange(int64_t offset, int64_t bytes, uint32_t limit) {
  // The check subtracts rather than adds, so offset + bytes cannot overflow. Example: with limit
  // 4096 and offset 4000, bytes 96 passes and 97 fails. An empty range at offset == limit passes.
  return offset >= 0 && bytes >= 0 && offset <= limit && bytes <= static_cast<int64_t>(limit) - offset;
}

// error is optional; with null, only the return value tells the outcome.
void SetError(int* error, int value) {
  if (error) *error = value;
}

}  // namespace

// Only the first kFileBytes are zeroed and formatted; any bytes beyond them are left untouched.
bool DeviceImage::Format(void* base, size_t bytes, BoardType type) {
  if (!base || bytes < kFileBytes) return false;
  std::memset(base, 0, kFileBytes);
  auto* h = static_cast<DeviceHeader*>(base);
  std::memcpy(h->magic, kDeviceMagic, sizeof h->magic);
  h->version = kDeviceVersion;
  h->boardType = static_cast<uint32_t>(type);
  h->fileBytes = kFileBytes;
  // -1 records that no read or write has happened yet; the counters and fault switches start at
  // zero.
  h->lastReadOffset = -1;
  h->lastWriteOffset = -1;
  // The view is built after boardType is stored, because SetSwitch chooses the switch word by
  // Type().
  DeviceImage image(base, bytes);
  image.SetSwitch(0);  // both switch inputs high: board number 0
  return true;
}

// boardType itself is not checked, so a device with an unknown type still counts as valid.
bool DeviceImage::Valid() const {
  if (!m_base || m_bytes < kFileBytes) return false;
  const DeviceHeader& h = Header();
  return std::memcmp(h.magic, kDeviceMagic, sizeof h.magic) == 0 && h.version == kDeviceVersion &&
         h.fileBytes == kFileBytes;
}

bool DeviceImage::IsStuck(uint32_t word) const {
  const DeviceHeader& h = Header();
  // The count is clamped so the scan never reads past stuckWords, even if the stored count is
  // larger.
  uint32_t n = LoadRelaxed(&h.stuckCount);
  if (n > kMaxStuckWords) n = kMaxStuckWords;
  for (uint32_t i = 0; i < n; ++i)
    if (LoadRelaxed(&h.stuckWords[i]) == word) return true;
  return false;
}

void DeviceImage::Journal(int64_t byteOffset, int64_t length, const void* buffer, int64_t bytes) {
  DeviceHeader& h = Header();
  // The fetch-add gives each writer its own slot number. Slot n % kJournalEntries reuses the
  // oldest entry once the ring has wrapped.
  const uint64_t n = __atomic_fetch_add(&h.journalCount, 1, __ATOMIC_ACQ_REL);
  JournalEntry& e = h.journal[n % kJournalEntries];
  uint16_t first = 0;
  // bytes is the transferred size (doubled on MVXMst), while the entry stores the caller's length.
  // With no bytes, firstWord stays 0.
  if (bytes >= 2)
    std::memcpy(&first, buffer, 2);
  else if (bytes == 1)
    first = *static_cast<const unsigned char*>(buffer);
  StoreRelaxed(&e.byteOffset, byteOffset);
  StoreRelaxed(&e.length, length);
  StoreRelaxed(&e.firstWord, first);
}

int64_t DeviceImage::TransferBytes(int64_t length) const {
  // Example: on MVXMst, length 8 moves 16 bytes. A length of 0 or less, or one above INT64_MAX /
  // 2, is returned unchanged so doubling cannot overflow; InRange then rejects it if it is out of
  // range.
  return Type() == BoardType::MVXMst && length > 0 && length <= INT64_MAX / 2 ? 2 * length : length;
}

bool DeviceImage::Read(int64_t byteOffset, void* buffer, int64_t length, int* error) {
  DeviceHeader& h = Header();
  // The counter and the last offset and length are recorded before any check, so refused reads are
  // counted too.
  __atomic_add_fetch(&h.readCount, 1, __ATOMIC_RELAXED);
  StoreRelaxed(&h.lastReadOffset, byteOffset);
  StoreRelaxed(&h.lastReadBytes, length);
  const int64_t bytes = TransferBytes(length);
  // The checks run in this order: the fault switch comes before the range check, and the range
  // check before the null-buffer check. The comma expression sets the reason and then returns
  // false.
  if (LoadRelaxed(&h.failRead)) return SetError(error, kDeviceFault), false;
  if (!InRange(byteOffset, bytes, kLinkBytes)) return SetError(error, kDeviceBadRequest), false;
  if (bytes > 0 && !buffer) return SetError(error, kDeviceBadAddress), false;
  // InRange has already bounded offset and bytes by kLinkBytes, so the 32-bit casts keep their
  // values.
  CopyOut(m_base + kLinkOffset, static_cast<uint32_t>(byteOffset), static_cast<unsigned char*>(buffer),
          static_cast<uint32_t>(bytes));
  // Link-down bits are set only in the caller's copy, never in the stored words. Without a clock,
  // or before any simulator has attached, reads return the words as stored.
  if (m_clock && LoadRelaxed(&h.linkDriven))
    ShowLinkDown(static_cast<uint32_t>(byteOffset), static_cast<unsigned char*>(buffer), static_cast<uint32_t>(bytes));
  SetError(error, kDeviceOk);
  return true;
}

void DeviceImage::ShowLinkDown(uint32_t byteOffset, unsigned char* buffer, uint32_t bytes) const {
  const DeviceHeader& h = Header();
  const uint32_t lines = LoadRelaxed(&h.linkLines), window = LoadRelaxed(&h.linkWindowWords);
  // Byte i of the buffer is byte byteOffset + i of link memory; a watched word's high byte
  // carries bit 15 of both kStatusNoAnswer and kSsrLinkDown.
  static_assert(kStatusNoAnswer == 0x8000 && kSsrLinkDown == 0x8000);
  // end cannot overflow, because Read has already checked the range against link memory.
  const uint32_t end = byteOffset + bytes;
  // Compares in bytes: words [f, f + n) occupy bytes [2f, 2f + 2n).
  auto touches = [&](uint32_t firstWord, uint32_t words) {
    return 2 * firstWord < end && byteOffset < 2 * (firstWord + words);
  };
  auto mark = [&](uint32_t firstWord, uint32_t words) {
    for (uint32_t w = firstWord; w < firstWord + words; ++w) {
      // Byte 2w + 1 is the word's high byte. Example: word 5 spans bytes 10..11, so byte 11 gets
      // 0x80 if it lies inside the buffer.
      const uint32_t high = 2 * w + 1;
      if (high >= byteOffset && high < end) buffer[high - byteOffset] |= 0x80;
    }
  };
  bool any = false;
  // For each line l, at most four of them, the watched words are the kMaxLinkId words after the
  // window start l * window and the word at l * window + kSSR. The scan stops at the first line
  // whose kSSR word would fall outside link memory.
  for (uint32_t l = 0; l < lines && l < 4 && uint64_t{l} * window + kSSR < kLinkWords; ++l)
    any = any || touches(l * window + 1, kMaxLinkId) || touches(l * window + kSSR, 1);
  // The clock is called only when the read overlaps a watched word, so other reads never pay for
  // it.
  if (!any || LinkStateAt(m_clock()) != LinkState::kDown) return;
  // Every watched word of every line is marked; mark skips the bytes that lie outside the buffer.
  for (uint32_t l = 0; l < lines && l < 4 && uint64_t{l} * window + kSSR < kLinkWords; ++l) {
    mark(l * window + 1, kMaxLinkId);
    mark(l * window + kSSR, 1);
  }
}

void DeviceImage::AttachLink(uint32_t pid, uint32_t cycleUs, uint32_t lines, uint32_t windowWords, uint64_t nowNs) {
  DeviceHeader& h = Header();
  StoreRelaxed(&h.linkCycleUs, cycleUs);
  StoreRelaxed(&h.linkLines, lines);
  StoreRelaxed(&h.linkWindowWords, windowWords);
  // The parameters and the first stamp are stored before linkDriven, which is stored last with
  // release ordering. A reader that sees linkDriven through an acquire load therefore also sees
  // them.
  __atomic_store_n(&h.linkLastCycleNs, nowNs, __ATOMIC_RELEASE);
  __atomic_store_n(&h.linkPid, pid, __ATOMIC_RELEASE);
  __atomic_store_n(&h.linkDriven, 1u, __ATOMIC_RELEASE);
}

void DeviceImage::LinkCycled(uint64_t nowNs) {
  DeviceHeader& h = Header();
  __atomic_add_fetch(&h.linkCycles, 1, __ATOMIC_RELAXED);
  // Each stamp restarts the watchdog, because LinkStateAt measures idle time from linkLastCycleNs.
  __atomic_store_n(&h.linkLastCycleNs, nowNs, __ATOMIC_RELEASE);
}

// Only the pid is cleared and linkDriven stays set, so after a detach LinkStateAt reports kDown
// rather than kNone.
void DeviceImage::DetachLink() { __atomic_store_n(&Header().linkPid, 0u, __ATOMIC_RELEASE); }

uint64_t DeviceImage::LinkIdleNs(uint64_t nowNs) const {
  const uint64_t last = __atomic_load_n(&Header().linkLastCycleNs, __ATOMIC_ACQUIRE);
  // A clock that is behind the stamp gives 0 instead of wrapping around to a huge value.
  return nowNs > last ? nowNs - last : 0;
}

LinkState DeviceImage::LinkStateAt(uint64_t nowNs) const {
  const DeviceHeader& h = Header();
  // The result is kNone until a simulator has ever attached, kDown once it has detached or gone
  // silent too long, and kCycling otherwise.
  if (!__atomic_load_n(&h.linkDriven, __ATOMIC_ACQUIRE)) return LinkState::kNone;
  if (!__atomic_load_n(&h.linkPid, __ATOMIC_ACQUIRE)) return LinkState::kDown;
  // The allowed silence is kLinkWatchdogNs plus three cycle times. Example: linkCycleUs 1000 adds
  // 3 × 1000 × 1000 = 3,000,000 ns.
  const uint64_t limit = kLinkWatchdogNs + 3 * 1000 * uint64_t{LoadRelaxed(&h.linkCycleUs)};
  return LinkIdleNs(nowNs) > limit ? LinkState::kDown : LinkState::kCycling;
}

bool DeviceImage::Write(int64_t byteOffset, const void* buffer, int64_t length, int* error) {
  DeviceHeader& h = Header();
  __atomic_add_fetch(&h.writeCount, 1, __ATOMIC_RELAXED);
  StoreRelaxed(&h.lastWriteOffset, byteOffset);
  StoreRelaxed(&h.lastWriteBytes, length);
  const int64_t bytes = TransferBytes(length);
  if (LoadRelaxed(&h.failWrite)) return SetError(error, kDeviceFault), false;
  if (!InRange(byteOffset, bytes, kLinkBytes)) return SetError(error, kDeviceBadRequest), false;
  if (bytes > 0 && !buffer) return SetError(error, kDeviceBadAddress), false;
  // stuckCount is read once per write, so when the list is empty IsStuck is never called for each
  // word.
  const bool anyStuck = LoadRelaxed(&h.stuckCount) != 0;
  CopyIn(m_base + kLinkOffset, static_cast<uint32_t>(byteOffset), static_cast<const unsigned char*>(buffer),
         static_cast<uint32_t>(bytes), [&](uint32_t word) { return anyStuck && IsStuck(word); });
  // Only writes that pass every check are journaled, including writes that were partly blocked by
  // stuck words. Refused writes show only in writeCount and the lastWrite fields.
  Journal(byteOffset, length, buffer, bytes);
  SetError(error, kDeviceOk);
  return true;
}

bool DeviceImage::ParseRegisterRecord(const void* record, uint32_t recordSize, RegisterFields* fields) {
  const auto* r = static_cast<const unsigned char*>(record);
  RegisterFields f{};
  // The layout is chosen by the record size alone. All fields are copied with memcpy, so the
  // record need not be aligned.
  switch (recordSize) {
    case kRegRecord64:
      // Here direction is a single byte; the remaining bytes of its field are ignored.
      f.direction = r[0];
      std::memcpy(&f.address, r + 8, 8);
      std::memcpy(&f.offset, r + 16, 4);
      std::memcpy(&f.size, r + 20, 4);
      break;
    case kRegRecord32: {
      f.direction = r[0];
      uint32_t address32;
      uint64_t wide;
      std::memcpy(&address32, r + 4, 4);
      std::memcpy(&f.offset, r + 8, 4);
      std::memcpy(&f.size, r + 12, 4);
      // The 4-byte field cannot hold an address of a 64-bit process; such callers also put the
      // whole address into the reserved bytes 16..23, which a true 32-bit caller leaves unset.
      std::memcpy(&wide, r + 16, 8);
      // If the low 32 bits of bytes 16..23 equal the 4-byte field, the full 64-bit value is taken.
      // Otherwise, including when the reserved bytes hold anything else, the 4-byte address is
      // used.
      f.address = (static_cast<uint32_t>(wide) == address32) ? wide : address32;
      break;
    }
    case kRegRecord24:
      // This layout reads direction as a 32-bit field and takes the address from bytes 16..23.
      std::memcpy(&f.direction, r, 4);
      std::memcpy(&f.offset, r + 4, 4);
      std::memcpy(&f.size, r + 8, 4);
      std::memcpy(&f.address, r + 16, 8);
      break;
    default:
      return false;
  }
  *fields = f;
  return true;
}

bool DeviceImage::Register(unsigned char* space, uint32_t spaceBytes, const void* record, uint32_t recordSize,
                           int* error) {
  if (!record) return SetError(error, kDeviceBadAddress), false;
  RegisterFields fields;
  if (!ParseRegisterRecord(record, recordSize, &fields)) return SetError(error, kDeviceBadRequest), false;
  const uint32_t direction = fields.direction;
  const uint64_t address = fields.address;
  const int32_t offset = fields.offset;
  const int32_t size = fields.size;
  // The direction and the range are checked before the address. InRange also rejects a negative
  // offset or size.
  if (direction > 1 || !InRange(offset, size, spaceBytes)) return SetError(error, kDeviceBadRequest), false;
  // A zero-size request succeeds even when the address is null.
  if (size == 0) return SetError(error, kDeviceOk), true;
  if (address == 0) return SetError(error, kDeviceBadAddress), false;
  // The address is used directly as a pointer in this process.
  auto* buffer = reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(address));
  if (direction == 0)
    CopyOut(space, static_cast<uint32_t>(offset), buffer, static_cast<uint32_t>(size));
  else
    CopyIn(space, static_cast<uint32_t>(offset), buffer, static_cast<uint32_t>(size), [](uint32_t) { return false; });
  SetError(error, kDeviceOk);
  return true;
}

bool DeviceImage::Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                          uint32_t* returned, int* error) {
  DeviceHeader& h = Header();
  __atomic_add_fetch(&h.controlCount, 1, __ATOMIC_RELAXED);
  // *returned is set to 0 first, so every failure reports that no bytes were returned.
  if (returned) *returned = 0;
  // failControl is a bit set: each request kind fails only when its own bit is on.
  const uint32_t faults = LoadRelaxed(&h.failControl);
  switch (code) {
    case kIoctlBoardInfo: {
      if (faults & kFailInfo) return SetError(error, kDeviceFault), false;
      if (!out) return SetError(error, kDeviceBadAddress), false;
      const unsigned char* info = InfoRecord();
      auto* o = static_cast<unsigned char*>(out);
      if (outSize == kInfoShortBytes) {
        // The short answer is info bytes 0..7 followed by bytes 24..27.
        CopyOut(info, 0, o, 8);
        CopyOut(info, 24, o + 8, 4);
      } else if (outSize == kInfoRecordBytes || outSize == kInfoRecord32Bytes) {
        CopyOut(info, 0, o, outSize);
      } else {
        return SetError(error, kDeviceBadRequest), false;
      }
      if (returned) *returned = outSize;
      return SetError(error, kDeviceOk), true;
    }
    case kIoctlResetHardware:
      if (faults & kFailReset) return SetError(error, kDeviceFault), false;
      // A reset changes no memory; only resetCount records it.
      __atomic_add_fetch(&h.resetCount, 1, __ATOMIC_RELAXED);
      return SetError(error, kDeviceOk), true;
    case kIoctlCfr:
      if (faults & kFailCfr) return SetError(error, kDeviceFault), false;
      // For register requests, in and inSize carry the request record, and out is not used.
      return Register(m_base + kCfrOffset, kCfrBytes, in, inSize, error);
    case kIoctlGnc:
      if (faults & kFailGnc) return SetError(error, kDeviceFault), false;
      return Register(m_base + kGncOffset, kGncBytes, in, inSize, error);
    default:
      return SetError(error, kDeviceBadRequest), false;
  }
}

uint16_t DeviceImage::PeekWord(uint32_t word) const {
  // Word w is bytes 2w..2w+1 of link memory. Out-of-range words read as 0, and writes to them are
  // dropped.
  return word < kLinkWords ? LoadWord(m_base + kLinkOffset + 2 * word) : 0;
}
void DeviceImage::PokeWord(uint32_t word, uint16_t value) {
  if (word < kLinkWords) StoreWord(m_base + kLinkOffset + 2 * word, value);
}
uint16_t DeviceImage::PeekGnc(uint32_t byteOffset) const {
  // The offset is rounded down to even, but the bound is checked on the unrounded value, so offset
  // kGncBytes - 1 is refused.
  return byteOffset + 2 <= kGncBytes ? LoadWord(m_base + kGncOffset + (byteOffset & ~1u)) : 0;
}
void DeviceImage::PokeGnc(uint32_t byteOffset, uint16_t value) {
  if (byteOffset + 2 <= kGncBytes) StoreWord(m_base + kGncOffset + (byteOffset & ~1u), value);
}
uint16_t DeviceImage::PeekCfr(uint32_t byteOffset) const {
  return byteOffset + 2 <= kCfrBytes ? LoadWord(m_base + kCfrOffset + (byteOffset & ~1u)) : 0;
}
void DeviceImage::PokeCfr(uint32_t byteOffset, uint16_t value) {
  if (byteOffset + 2 <= kCfrBytes) StoreWord(m_base + kCfrOffset + (byteOffset & ~1u), value);
}

int DeviceImage::Switch() const {
  const BoardTypeRow* row = FindBoardType(Type());
  // When no row is found for the type, the board-control-word rule is used.
  const SwitchRule rule = row ? row->switchRule : SwitchRule::kBoardControlWord;
  if (rule == SwitchRule::kGncWord6) return (PeekGnc(kGncWord6) >> 8) & 3;
  if (rule == SwitchRule::kSwitchWord1026) {
    const uint16_t s = PeekWord(kSwitchWord);
    // Example: 0x0102 gives 2, since bits above 7 are ignored, while 0x0006 gives -1 because bit 2
    // is set.
    return (s & 0xFC) != 0 ? -1 : (s & 3);
  }
  return SwitchOfControlWord(PeekGnc(kBoardControlWord));
}

void DeviceImage::SetSwitch(int number) {
  const BoardTypeRow* row = FindBoardType(Type());
  const SwitchRule rule = row ? row->switchRule : SwitchRule::kBoardControlWord;
  if (rule == SwitchRule::kGncWord6) {
    const uint16_t v = PeekGnc(kGncWord6);
    // Example: number 2 sets bit 9 and clears bit 8; the other bits of word 6 are kept.
    PokeGnc(kGncWord6, static_cast<uint16_t>((v & ~0x300u) | ((number & 3) << 8)));
    return;
  }
  if (rule == SwitchRule::kSwitchWord1026) {
    // A negative number stores kNoSwitch. Otherwise only number & 3 is written, which clears the
    // rest of the word.
    PokeWord(kSwitchWord, number < 0 ? kNoSwitch : static_cast<uint16_t>(number & 3));
    return;
  }
  // Only the two switch bits change; a concurrent writer of the other bits of this word (the
  // duplex outputs) is not expected while a switch is being set by hand.
  uint16_t v = PeekGnc(kBoardControlWord);
  // Both bits start high, meaning switch 0, and each set bit of number pulls its bit low. Example:
  // number 3 clears both bits.
  v = static_cast<uint16_t>(v | kSwitchBit0 | kSwitchBit1);
  if (number & 1) v = static_cast<uint16_t>(v & ~kSwitchBit0);
  if (number & 2) v = static_cast<uint16_t>(v & ~kSwitchBit1);
  PokeGnc(kBoardControlWord, v);
}

void DeviceImage::SetFailRead(bool on) { StoreRelaxed(&Header().failRead, on ? 1u : 0u); }
void DeviceImage::SetFailWrite(bool on) { StoreRelaxed(&Header().failWrite, on ? 1u : 0u); }
// Bits outside kFailAllControl are dropped.
void DeviceImage::SetFailControl(uint32_t bits) { StoreRelaxed(&Header().failControl, bits & kFailAllControl); }

bool DeviceImage::AddStuckWord(uint32_t word) {
  if (word >= kLinkWords) return false;
  // A word already in the list counts as added, so duplicates never use up slots.
  if (IsStuck(word)) return true;
  DeviceHeader& h = Header();
  const uint32_t n = LoadRelaxed(&h.stuckCount);
  if (n >= kMaxStuckWords) return false;
  // The slot is filled before the count is raised to include it.
  StoreRelaxed(&h.stuckWords[n], word);
  __atomic_store_n(&h.stuckCount, n + 1, __ATOMIC_RELEASE);
  return true;
}

// Only the count is reset; old slots are overwritten by later adds.
void DeviceImage::ClearStuckWords() { __atomic_store_n(&Header().stuckCount, 0u, __ATOMIC_RELEASE); }

uint64_t DeviceImage::JournalCount() const { return __atomic_load_n(&Header().journalCount, __ATOMIC_ACQUIRE); }

uint32_t DeviceImage::JournalSince(uint64_t first, JournalEntry* out, uint32_t max) const {
  const uint64_t end = JournalCount();
  // If first lies more than kJournalEntries behind, it moves up to the oldest entry the ring still
  // holds. If first is at or past the current count, nothing is copied.
  if (end > first + kJournalEntries) first = end - kJournalEntries;
  uint32_t n = 0;
  for (uint64_t i = first; i < end && n < max; ++i) {
    const JournalEntry& e = Header().journal[i % kJournalEntries];
    out[n].byteOffset = LoadRelaxed(&e.byteOffset);
    out[n].length = LoadRelaxed(&e.length);
    out[n].firstWord = LoadRelaxed(&e.firstWord);
    ++n;
  }
  return n;
}

// Each counter is loaded on its own, with no ordering against the others.
uint32_t DeviceImage::ResetCount() const { return LoadRelaxed(&Header().resetCount); }
uint64_t DeviceImage::ReadCount() const { return LoadRelaxed(&Header().readCount); }
uint64_t DeviceImage::WriteCount() const { return LoadRelaxed(&Header().writeCount); }
uint64_t DeviceImage::ControlCount() const { return LoadRelaxed(&Header().controlCount); }

}  // namespace wire
