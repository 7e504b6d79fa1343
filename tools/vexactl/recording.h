// Recordings of a live link: the words of chosen lines over time, written by `vexactl record`,
// played back by `vexa-sim replay`, compared by `vexactl diff` and drawn by `vexactl plot`.
//
// A file is the 8-byte magic "VXREC\r\n\x1a" followed by records, each framed as
//
//   u32 length      bytes of type and body (little-endian, like every number below)
//   u8  type        1 header, 2 sample
//   ... body        length - 1 bytes
//   u32 checksum    CRC-32 (IEEE) of type and body
//
// The first record is the header: u16 version (1), u32 refresh interval in microseconds,
// i64 wall-clock start in seconds since the epoch, u8 line count, per line u8 board and u8 line
// (1-based), u16 unit count, per unit u8 name length, the name, u8 kind, u8 board, u8 line,
// u8 ID count and the IDs (u8 each). A sample is u64 nanoseconds since the recording began,
// u8 board, u8 line, u16 word count, then per word u16 slot and u16 value: slots 0..191 are the
// line window's status (0..63), output (64..127) and input (128..191) words by ID, slots 192..195
// the line registers SCR, SSR and the two error counters. A line's first sample carries every
// slot that was read; later ones only the slots that changed.
//
// Records are only ever appended, each with one write, so a recorder that dies leaves at most
// its last record torn: the reader drops a record that the end of the file cuts short and keeps
// every one before it. A checksum that does not match on a record followed by more data, a
// length beyond any record, an unknown type or a bad header refuse the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexactl {

inline constexpr char kRecordingMagic[8] = {'V', 'X', 'R', 'E', 'C', '\r', '\n', '\x1a'};
inline constexpr uint16_t kRecordingVersion = 1;
// Slots of a sample: the line window's 192 words, then the registers.
inline constexpr int kSlotScr = 192, kSlotSsr = 193, kSlotCount1 = 194, kSlotCount2 = 195, kSlotCount = 196;
// The longest record a reader takes (a header of many units; a sample is at most 797 bytes).
inline constexpr uint32_t kMaxRecordLength = 1u << 20;

struct RecordedLine {
  int board = 0;  // 1-based
  int line = 0;   // 1-based
};

struct RecordedUnit {
  std::string name;  // its Vexa.ini section, "DIO_1"
  int kind = 0;
  int board = 0;
  int line = 0;
  std::vector<int> ids;
};

struct RecordingHeader {
  uint32_t intervalUs = 0;
  int64_t startSeconds = 0;  // wall clock
  std::vector<RecordedLine> lines;
  std::vector<RecordedUnit> units;
};

struct SampleWord {
  uint16_t slot = 0;
  uint16_t value = 0;
};

struct Sample {
  uint64_t timeNs = 0;
  int board = 0;
  int line = 0;
  std::vector<SampleWord> words;
};

struct Recording {
  RecordingHeader header;
  std::vector<Sample> samples;  // in file order, which is time order per line
  bool torn = false;            // a last record cut short was dropped
  uint64_t tornBytes = 0;       // its bytes
};

// Parses a whole recording. False with *error (naming the offset and what is wrong) when the
// bytes are not a recording; a torn last record is dropped and reported in out->torn.
bool ParseRecording(const std::string& bytes, Recording* out, std::string* error);
// The largest file ReadRecording takes: what it holds in memory is a few times its size.
inline constexpr uint64_t kMaxRecordingBytes = 256ull << 20;
// Reads and parses the file at `path` (at most kMaxRecordingBytes).
bool ReadRecording(const std::string& path, Recording* out, std::string* error);

// The framed bytes of a header or sample record.
std::string EncodeHeader(const RecordingHeader& header);
std::string EncodeSample(const Sample& sample);

// CRC-32 (IEEE, reflected) of `size` bytes.
uint32_t Crc32(const void* data, size_t size);

struct SlotChange {
  uint64_t timeNs = 0;
  uint16_t value = 0;
};

// Every slot of one line over time: its first value and each change after it, in file order.
// Its size follows the changes the file holds, not samples times slots.
struct LineTimeline {
  RecordedLine line;
  std::vector<std::vector<SlotChange>> slots = std::vector<std::vector<SlotChange>>(kSlotCount);
  bool any = false;      // the line has a sample
  uint64_t firstNs = 0;  // time of its first sample
  bool Known(int slot) const { return slot >= 0 && slot < kSlotCount && !slots[static_cast<size_t>(slot)].empty(); }
  // When the line reads started first (SCR bits 0..5 not 0), else its first sample; 0 when none.
  uint64_t StartNs() const;
};

// The timeline of (board, line); empty (no samples) when the recording has none of it.
LineTimeline TimelineOf(const Recording& r, int board, int line);

// The unit named `name` (any letter case); null when the header has none.
const RecordedUnit* FindRecordedUnit(const RecordingHeader& h, const std::string& name);

}  // namespace vexactl
