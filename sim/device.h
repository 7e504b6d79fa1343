// Virtual board device: the file that stands in for a master board and its kernel-mode driver.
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
//   20480  GNC register space, kGncBytes bytes (board control word at 0x54)
//   24576  CFR register space, kCfrBytes bytes
//   28672  board-information record, kInfoBytes bytes (40 used)
//
// Every aligned 16-bit word (link memory and register spaces) is loaded and stored with one
// 16-bit atomic access, so a word never tears between the users of a device. A transfer of
// several words is a sequence of such accesses, not one atomic block (as on a real board).
//
// Two layers share this header:
//   - DeviceImage: the device behaviour over mapped bytes (transfers, fault switches, the four
//     control requests). It makes no system call; the platform device API of the support
//     library runs the board libraries' requests through it.
//   - Device: a device file by path: create, open, inspect, set the switch and the faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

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
inline constexpr uint32_t kInfoRecordBytes = 40;
inline constexpr uint32_t kFileBytes = kInfoOffset + 4096;

inline constexpr uint32_t kMaxStuckWords = 32;

// GNC offset of the board control word: board-number switch (bits 8 and 11, active low) and
// the duplex outputs of the lines.
inline constexpr uint32_t kBoardControlWord = 0x54;

// Control codes of the driver.
inline constexpr uint32_t kIoctlBoardInfo = 0x90512000;
inline constexpr uint32_t kIoctlResetHardware = 0x90512008;
inline constexpr uint32_t kIoctlCfr = 0x9051200C;
inline constexpr uint32_t kIoctlGnc = 0x90512010;

// Sizes of the register request record the driver accepts (64-bit, 32-bit and the third
// layout of some drivers) and of the short board-info answer of those drivers.
inline constexpr uint32_t kRegRecord64 = 40;
inline constexpr uint32_t kRegRecord32 = 28;
inline constexpr uint32_t kRegRecord24 = 24;
inline constexpr uint32_t kInfoShortBytes = 12;

enum class BoardType : uint32_t {
  None = 0,
  VX20Mst = 1,
  VX20Pcc,
  K3VXMst64,
  VX20eMst,
  K3VXMst,
  K1EVXMst,
  K2VXMst,
  MVXMst,
  VXMst02,
  VXPcc,
  BxVMst,
};
// Name of a board type ("VX20Mst"), "?" for an unknown value.
const char* BoardTypeName(BoardType type);
// Parses a board type name (case-insensitive); false when unknown.
bool ParseBoardType(const char* name, BoardType* type);

// Fault switches of the control requests: one bit per request.
enum ControlFault : uint32_t {
  kFailInfo = 1u << 0,
  kFailReset = 1u << 1,
  kFailCfr = 1u << 2,
  kFailGnc = 1u << 3,
  kFailAllControl = 0xF,
};

// The header at offset 0. Fields that change while the device is in use (fault switches,
// stuck words, counters) are read and written with atomic accesses through DeviceImage.
struct DeviceHeader {
  char magic[8];
  uint32_t version;
  uint32_t boardType;        // BoardType
  uint32_t fileBytes;        // kFileBytes
  uint32_t failRead;         // non-zero: every positioned read fails, nothing moved
  uint32_t failWrite;        // non-zero: every positioned write fails, nothing written
  uint32_t failControl;      // ControlFault bits: those control requests fail
  uint32_t resetCount;       // hardware-reset requests received
  uint32_t stuckCount;       // entries used in stuckWords
  uint32_t stuckWords[kMaxStuckWords];  // link words that keep their value when written
  // Request counters and the last positioned transfer, for inspection.
  uint64_t readCount;
  uint64_t writeCount;
  uint64_t controlCount;
  int64_t lastReadOffset;    // byte offset in link memory as requested (-1: none yet)
  int64_t lastReadBytes;
  int64_t lastWriteOffset;
  int64_t lastWriteBytes;
  // The link record: written by the link simulator that drives the device, read by every user.
  // All zero in a device no simulator has driven (one made by hand): such a device is plain
  // memory and its link is not watched.
  uint32_t linkDriven;       // 1 once a simulator has driven the device
  uint32_t linkPid;          // process of the simulator driving it now; 0 after it let go
  uint32_t linkCycleUs;      // its link cycle
  uint32_t linkLines;        // lines it cycles, windows of linkWindowWords words from word 0
  uint32_t linkWindowWords;
  uint32_t linkReserved;
  uint64_t linkCycles;       // cycles run on the device, over every simulator that drove it
  uint64_t linkLastCycleNs;  // monotonic clock (system-wide) at the last cycle
};
static_assert(sizeof(DeviceHeader) <= kHeaderBytes);

// A link cycles while its simulator has run a cycle within this time plus three of its cycles.
inline constexpr uint64_t kLinkWatchdogNs = 1000000000;

// What a board shows of a line whose link does not cycle (no simulator drives the device, or
// its last cycle is older than the watchdog time), on every read through the driver:
//   - the status word (area 0) of every ID 1..63 of the line has kStatusNoAnswer set: no unit
//     answers, as a master reports a slave that no longer replies;
//   - the line's SSR (register word 705) has kSsrLinkDown set.
// While the link cycles both read as written.
inline constexpr uint16_t kStatusNoAnswer = 0x8000;
inline constexpr uint16_t kSsrLinkDown = 0x8000;
inline constexpr uint32_t kSsrWord = 705;

enum class LinkState {
  kNone,      // no simulator has driven the device: plain memory, not watched
  kCycling,   // driven, last cycle within the watchdog time
  kDown,      // driven before, but no simulator cycles it now
};

// Outcome of a failed request, in errno terms (the platform layer reports it as last error).
enum DeviceError : int {
  kDeviceOk = 0,
  kDeviceFault = 5,       // EIO: a fault switch refused the request
  kDeviceBadAddress = 14, // EFAULT: null buffer
  kDeviceBadRequest = 22, // EINVAL: unknown code, bad record size, range outside the space
};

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
  bool Read(int64_t byteOffset, void* buffer, int64_t bytes, int* error);
  bool Write(int64_t byteOffset, const void* buffer, int64_t bytes, int* error);

  // The control requests. Register requests are interpreted by inSize (40, 28, 24 bytes); the
  // record's buffer address is dereferenced in the calling process. Board information answers
  // with the stored record: outSize 40 or 28 gets its first outSize bytes, outSize 12 gets the
  // three 32-bit words at offsets 0, 4 and 24 of it.
  bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
               uint32_t* returned, int* error);

  // Direct access for simulators and tests: no faults, no counters, stuck words ignored.
  uint16_t PeekWord(uint32_t word) const;
  void PokeWord(uint32_t word, uint16_t value);
  uint16_t PeekGnc(uint32_t byteOffset) const;   // aligned 16-bit register
  void PokeGnc(uint32_t byteOffset, uint16_t value);
  uint16_t PeekCfr(uint32_t byteOffset) const;
  void PokeCfr(uint32_t byteOffset, uint16_t value);
  unsigned char* InfoRecord() const { return m_base + kInfoOffset; }

  // Board-number switch 0..3 as the probe reads it (bits 8 and 11 of the board control word,
  // active low); setting it changes only those two bits.
  int Switch() const;
  void SetSwitch(int number);

  void SetFailRead(bool on);
  void SetFailWrite(bool on);
  void SetFailControl(uint32_t controlFaultBits);
  // Adds a link word that refuses to change; false when the list is full or word out of range.
  bool AddStuckWord(uint32_t word);
  void ClearStuckWords();
  bool IsStuck(uint32_t word) const;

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
  bool Register(unsigned char* space, uint32_t spaceBytes, const void* record, uint32_t recordSize,
                int* error);
  // Sets the link-down bits in the words of buffer (link bytes [byteOffset, +bytes)).
  void ShowLinkDown(uint32_t byteOffset, unsigned char* buffer, uint32_t bytes) const;
  unsigned char* m_base = nullptr;
  size_t m_bytes = 0;
  uint64_t (*m_clock)() = nullptr;
};

// A device file by path, mapped shared for as long as the object lives.
class Device {
 public:
  Device() = default;
  ~Device() { Close(); }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Path of device NAME in the runtime directory: <runtime dir>/dev/NAME; false when the
  // runtime directory is unusable.
  static bool PathOf(const std::string& name, std::string* path);
  // Makes <runtime dir>/dev; false on failure.
  static bool MakeDeviceDir();

  // Creates a new device file and formats it for the board type. Fails when the path exists
  // (EEXIST); with replace an existing device file is removed first, unless some process maps
  // it (EBUSY). A symbolic link or other non-regular file at the path is never touched.
  bool Create(const std::string& path, BoardType type, bool replace = false);
  // Opens an existing device file; fails when it is not a device of this format.
  bool Open(const std::string& path);
  // Takes the device file of a board for the link simulator: a device of this board type is
  // opened as it is (line state, faults, counters kept: applications may be using it); a
  // missing one is created. A regular file that is not such a device is replaced only while
  // nobody maps it, else refused (EBUSY). *created says whether the file is new.
  bool Adopt(const std::string& path, BoardType type, bool* created);
  void Close();
  bool IsOpen() const { return m_base != nullptr; }
  // errno of the last failed Create/Open/Adopt, and what it means for a device file.
  int Error() const { return m_error; }
  std::string ErrorText() const;
  // Removes the device file at path unless some process maps it; false with *error (the
  // meaning of the failure, as ErrorText) otherwise.
  static bool Remove(const std::string& path, std::string* error);

  DeviceImage& Image() { return m_image; }
  // Multi-line description of the header, switch, registers of interest, counters and the
  // state of the link.
  std::string Describe() const;

 private:
  bool Map(const std::string& path, bool create);
  void* m_base = nullptr;
  size_t m_bytes = 0;
  int m_fd = -1;  // carries the mapping's use lock
  DeviceImage m_image;
  int m_error = 0;
  std::string m_problem;  // what Adopt found, when more than m_error says
};

}  // namespace sim
