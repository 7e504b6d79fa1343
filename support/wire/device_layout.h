// The virtual board device file: the file that stands in for a master board and its
// kernel-mode driver.
//
// A device is one file of kFileBytes bytes, mapped shared by every process that uses it (board
// libraries through the platform device API, the link simulator, tests, `vexa-sim device`).
// Layout (byte offsets in the file, all little-endian):
//
//   0      DeviceHeader (kHeaderBytes reserved): magic, version, board type, fault switches,
//          words that refuse to change, hardware-reset counter, request counters, the link
//          record of the simulator that drives the device
//   4096   link memory, kLinkWords 16-bit words: word w at byte kLinkOffset + 2*w. 4 windows of
//          2048 words, enough for every line window of every board type (line 1 of a two-line
//          board starts at word 2048 or 1024; first-generation status and switch words sit at
//          1024..1026 of a window)
//   20480  GNC register space, kGncBytes bytes (board control word at kBoardControlWord)
//   24576  CFR register space, kCfrBytes bytes
//   28672  board-information record, kInfoBytes bytes (40 used)
//
// Every aligned 16-bit word (link memory and register spaces) is loaded and stored with one
// 16-bit atomic access, so a word never tears between the users of a device. A transfer of
// several words is a sequence of such accesses, not one atomic block (as on a real board).
//
// Limit: the file must keep its kFileBytes while any process maps it. Shrinking it under its
// users (truncate, O_TRUNC) makes their next access to the lost part raise SIGBUS, which ends
// each of them, applications and the simulator alike; Linux offers no cheap way to refuse a
// shrink of a regular file (support/wire/README.md). A file shrunk while nobody maps it is
// refused at the next mapping (too short).
#pragma once

#include <cstdint>

namespace wire {

inline constexpr char kDeviceMagic[8] = {'V', 'X', 'B', 'O', 'A', 'R', 'D', '\0'};
inline constexpr uint32_t kDeviceVersion = 1;

inline constexpr uint32_t kHeaderBytes = 4096;
inline constexpr uint32_t kLinkWords = 4 * 2048;
inline constexpr uint32_t kLinkOffset = kHeaderBytes;
inline constexpr uint32_t kLinkBytes = 2 * kLinkWords;
inline constexpr uint32_t kGncOffset = kLinkOffset + kLinkBytes;
inline constexpr uint32_t kGncBytes = 4096;
inline constexpr uint32_t kCfrOffset = kGncOffset + kGncBytes;
inline constexpr uint32_t kCfrBytes = 4096;
inline constexpr uint32_t kInfoOffset = kCfrOffset + kCfrBytes;
inline constexpr uint32_t kInfoBytes = 64;
inline constexpr uint32_t kFileBytes = kInfoOffset + 4096;

inline constexpr uint32_t kMaxStuckWords = 32;

// GNC word 6: the switch in bits 8 and 9 (VX20eMst) and the duplex outputs of the boards that
// keep them there. The first generation's switch word 1026 of line 0's window: bits 0..1, or
// any of bits 2..7 set on a board without a switch.
inline constexpr uint32_t kGncWord6 = 6;
inline constexpr uint32_t kSwitchWord = 1026;
inline constexpr uint16_t kNoSwitch = 0x00FF;

// Fault switches of the control requests: one bit per request.
enum ControlFault : uint32_t {
  kFailInfo = 1u << 0,
  kFailReset = 1u << 1,
  kFailCfr = 1u << 2,
  kFailGnc = 1u << 3,
  kFailAllControl = 0xF,
};

// One positioned write as the device received it: byte offset in link memory, length as
// requested, the first word written.
struct JournalEntry {
  int64_t byteOffset;
  int64_t length;
  uint16_t firstWord;
  uint16_t reserved[3];
};
inline constexpr uint32_t kJournalEntries = 64;

// The header at offset 0. Fields that change while the device is in use (fault switches,
// stuck words, counters) are read and written with atomic accesses through DeviceImage.
struct DeviceHeader {
  char magic[8];
  uint32_t version;
  uint32_t boardType;                   // BoardType
  uint32_t fileBytes;                   // kFileBytes
  uint32_t failRead;                    // non-zero: every positioned read fails, nothing moved
  uint32_t failWrite;                   // non-zero: every positioned write fails, nothing written
  uint32_t failControl;                 // ControlFault bits: those control requests fail
  uint32_t resetCount;                  // hardware-reset requests received
  uint32_t stuckCount;                  // entries used in stuckWords
  uint32_t stuckWords[kMaxStuckWords];  // link words that keep their value when written
  // Request counters and the last positioned transfer, for inspection.
  uint64_t readCount;
  uint64_t writeCount;
  uint64_t controlCount;
  int64_t lastReadOffset;  // byte offset in link memory as requested (-1: none yet)
  int64_t lastReadBytes;
  int64_t lastWriteOffset;
  int64_t lastWriteBytes;
  // The link record: written by the link simulator that drives the device, read by every user.
  // All zero in a device no simulator has driven (one made by hand): such a device is plain
  // memory and its link is not watched.
  uint32_t linkDriven;   // 1 once a simulator has driven the device
  uint32_t linkPid;      // process of the simulator driving it now; 0 after it let go
  uint32_t linkCycleUs;  // its link cycle
  uint32_t linkLines;    // lines it cycles, windows of linkWindowWords words from word 0
  uint32_t linkWindowWords;
  uint32_t linkReserved;
  uint64_t linkCycles;       // cycles run on the device, over every simulator that drove it
  uint64_t linkLastCycleNs;  // monotonic clock (system-wide) at the last cycle
  // The last kJournalEntries positioned writes that moved data, oldest overwritten first: entry
  // (journalCount - 1) % kJournalEntries is the newest. For inspection of write sequences.
  uint64_t journalCount;
  JournalEntry journal[kJournalEntries];
};
static_assert(sizeof(DeviceHeader) <= kHeaderBytes);

// A link cycles while its simulator has run a cycle within this time plus three of its cycles.
inline constexpr uint64_t kLinkWatchdogNs = 1000000000;

// What a board shows of a line whose link does not cycle (no simulator drives the device, or
// its last cycle is older than the watchdog time), on every read through the driver:
//   - the status word (area 0) of every ID 1..63 of the line has kStatusNoAnswer set: no unit
//     answers, as a master reports a slave that no longer replies;
//   - the line's SSR (register word kSSR) has kSsrLinkDown set.
// While the link cycles both read as written.
inline constexpr uint16_t kStatusNoAnswer = 0x8000;
inline constexpr uint16_t kSsrLinkDown = 0x8000;

enum class LinkState {
  kNone,     // no simulator has driven the device: plain memory, not watched
  kCycling,  // driven, last cycle within the watchdog time
  kDown,     // driven before, but no simulator cycles it now
};

// Outcome of a failed request, in errno terms (the platform layer reports it as last error).
enum DeviceError : int {
  kDeviceOk = 0,
  kDeviceFault = 5,        // EIO: a fault switch refused the request
  kDeviceBadAddress = 14,  // EFAULT: null buffer
  kDeviceBadRequest = 22,  // EINVAL: unknown code, bad record size, range outside the space
};

}  // namespace wire
