/*
 * Reads and writes the recording file: a magic prefix, then framed records, each a 32-bit
 * little-endian length, a type byte with its body, and a CRC-32 over type and body. The first
 * record must be the header, which holds the interval, the start time, the recorded lines and the
 * units with their IDs. Sample records follow, each holding a time and the slot/value pairs that
 * changed. ParseRecording checks every record against the header and accepts a torn tail as a
 * flag. TimelineOf and FindRecordedUnit then serve the plot and other commands from the parsed
 * Recording.
 */
#include "tools/vexactl/recording.h"

#include <strings.h>

#include <cstring>

#include "support/platform/file.h"

namespace vexactl {
namespace {

// The type byte is the first byte after the length and is covered by the checksum.
constexpr uint8_t kTypeHeader = 1, kTypeSample = 2;

// All numbers are stored little-endian, lowest byte first.
void Put8(std::string* s, unsigned v) { s->push_back(static_cast<char>(v & 0xFF)); }
void Put16(std::string* s, unsigned v) {
  Put8(s, v);
  Put8(s, v >> 8);
}
void Put32(std::string* s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
void Put64(std::string* s, uint64_t v) {
  Put32(s, static_cast<uint32_t>(v));
  Put32(s, static_cast<uint32_t>(v >> 32));
}

// The length counts the type byte and body only; a 10-byte body gives a 4 + 10 + 4 = 18-byte
// frame.
std::string Frame(const std::string& typeAndBody) {
  std::string out;
  Put32(&out, static_cast<uint32_t>(typeAndBody.size()));
  out += typeAndBody;
  Put32(&out, Crc32(typeAndBody.data(), typeAndBody.size()));
  return out;
}

// Reads little-endian numbers from a record body; every read checks the bytes left.
class Cursor {
 public:
  // end stops before the checksum, so no read can run into it or into the next record.
  Cursor(const std::string& bytes, size_t begin, size_t end) : m_bytes(bytes), m_pos(begin), m_end(end) {}
  bool Get8(unsigned* v) {
    if (m_pos + 1 > m_end) return false;
    *v = static_cast<unsigned char>(m_bytes[m_pos++]);
    return true;
  }
  bool Get16(unsigned* v) {
    unsigned lo = 0, hi = 0;
    if (!Get8(&lo) || !Get8(&hi)) return false;
    *v = lo | (hi << 8);
    return true;
  }
  bool Get32(uint32_t* v) {
    unsigned lo = 0, hi = 0;
    if (!Get16(&lo) || !Get16(&hi)) return false;
    *v = static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16);
    return true;
  }
  bool Get64(uint64_t* v) {
    uint32_t lo = 0, hi = 0;
    if (!Get32(&lo) || !Get32(&hi)) return false;
    *v = lo | (static_cast<uint64_t>(hi) << 32);
    return true;
  }
  bool GetText(size_t n, std::string* s) {
    if (m_pos + n > m_end) return false;
    s->assign(m_bytes, m_pos, n);
    m_pos += n;
    return true;
  }
  bool AtEnd() const { return m_pos == m_end; }

 private:
  const std::string& m_bytes;
  size_t m_pos, m_end;
};

bool ValidPlace(unsigned board, unsigned line) { return board >= 1 && board <= 4 && line >= 1 && line <= 8; }

// Fields are read in the exact order EncodeHeader writes them; the Cursor is a copy, so the
// caller's position does not move.
bool ParseHeader(Cursor c, RecordingHeader* h, std::string* why) {
  unsigned version = 0, lineCount = 0, unitCount = 0;
  uint64_t start = 0;
  if (!c.Get16(&version) || !c.Get32(&h->intervalUs) || !c.Get64(&start) || !c.Get8(&lineCount)) {
    *why = "header cut short";
    return false;
  }
  if (version != kRecordingVersion) {
    *why = "version " + std::to_string(version) + ", this vexactl reads version " + std::to_string(kRecordingVersion);
    return false;
  }
  h->startSeconds = static_cast<int64_t>(start);
  for (unsigned i = 0; i < lineCount; ++i) {
    unsigned board = 0, line = 0;
    if (!c.Get8(&board) || !c.Get8(&line)) {
      *why = "header cut short in its lines";
      return false;
    }
    if (!ValidPlace(board, line)) {
      *why = "header names line " + std::to_string(board) + "/" + std::to_string(line) + ", not a board 1..4 line 1..8";
      return false;
    }
    h->lines.push_back({static_cast<int>(board), static_cast<int>(line)});
  }
  if (!c.Get16(&unitCount)) {
    *why = "header cut short before its units";
    return false;
  }
  // Names must be printable ASCII and IDs 1..63, matching what Record writes.
  for (unsigned i = 0; i < unitCount; ++i) {
    RecordedUnit u;
    unsigned nameLength = 0, kind = 0, board = 0, line = 0, idCount = 0;
    if (!c.Get8(&nameLength) || !c.GetText(nameLength, &u.name) || !c.Get8(&kind) || !c.Get8(&board) ||
        !c.Get8(&line) || !c.Get8(&idCount)) {
      *why = "header cut short in unit " + std::to_string(i + 1);
      return false;
    }
    for (char ch : u.name)
      if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F) {
        *why = "unit " + std::to_string(i + 1) + " has a name with a byte that is not printable ASCII";
        return false;
      }
    for (unsigned k = 0; k < idCount; ++k) {
      unsigned id = 0;
      if (!c.Get8(&id)) {
        *why = "header cut short in the IDs of " + u.name;
        return false;
      }
      if (id < 1 || id > 63) {
        *why = u.name + " has ID " + std::to_string(id) + ", not 1..63";
        return false;
      }
      u.ids.push_back(static_cast<int>(id));
    }
    u.kind = static_cast<int>(kind);
    u.board = static_cast<int>(board);
    u.line = static_cast<int>(line);
    h->units.push_back(std::move(u));
  }
  // Bytes left over mean the header does not match its length, so the file is rejected.
  if (!c.AtEnd()) {
    *why = "header longer than its contents";
    return false;
  }
  return true;
}

bool ParseSample(Cursor c, const RecordingHeader& h, Sample* s, std::string* why) {
  unsigned board = 0, line = 0, count = 0;
  // The line must be one the header lists, and the word count is checked before any word is read.
  if (!c.Get64(&s->timeNs) || !c.Get8(&board) || !c.Get8(&line) || !c.Get16(&count)) {
    *why = "sample cut short";
    return false;
  }
  bool recorded = false;
  for (const RecordedLine& l : h.lines)
    recorded = recorded || (l.board == static_cast<int>(board) && l.line == static_cast<int>(line));
  if (!recorded) {
    *why = "sample of line " + std::to_string(board) + "/" + std::to_string(line) + ", which the header does not list";
    return false;
  }
  if (count > kSlotCount) {
    *why = "sample of " + std::to_string(count) + " words, more than the " + std::to_string(kSlotCount) + " a line has";
    return false;
  }
  s->board = static_cast<int>(board);
  s->line = static_cast<int>(line);
  for (unsigned i = 0; i < count; ++i) {
    unsigned slot = 0, value = 0;
    if (!c.Get16(&slot) || !c.Get16(&value)) {
      *why = "sample cut short in its words";
      return false;
    }
    // Checking slot here is what lets TimelineOf index slots without a further check.
    if (slot >= kSlotCount) {
      *why = "sample word slot " + std::to_string(slot) + ", not 0.." + std::to_string(kSlotCount - 1);
      return false;
    }
    s->words.push_back({static_cast<uint16_t>(slot), static_cast<uint16_t>(value)});
  }
  if (!c.AtEnd()) {
    *why = "sample longer than its words";
    return false;
  }
  return true;
}

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  // Builds the value from its highest byte down, so bytes at..at+3 are read little-endian.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

uint32_t Crc32(const void* data, size_t size) {
  // The lookup table is built once on the first call and reused after.
  static const auto table = [] {
    struct Table {
      uint32_t v[256];
    } t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t.v[i] = c;
    }
    return t;
  }();
  // The register starts with all bits set and is inverted at the end; each byte costs one table
  // lookup.
  uint32_t crc = 0xFFFFFFFFu;
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) crc = table.v[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string EncodeHeader(const RecordingHeader& h) {
  std::string b;
  Put8(&b, kTypeHeader);
  Put16(&b, kRecordingVersion);
  Put32(&b, h.intervalUs);
  Put64(&b, static_cast<uint64_t>(h.startSeconds));
  // Line count goes in one byte; Record keeps at most 4 boards of 8 lines, 32 in all.
  Put8(&b, static_cast<unsigned>(h.lines.size()));
  for (const RecordedLine& l : h.lines) {
    Put8(&b, static_cast<unsigned>(l.board));
    Put8(&b, static_cast<unsigned>(l.line));
  }
  Put16(&b, static_cast<unsigned>(h.units.size()));
  for (const RecordedUnit& u : h.units) {
    // A name is cut at 255 bytes to fit its one-byte length.
    const size_t n = u.name.size() < 255 ? u.name.size() : 255;
    Put8(&b, static_cast<unsigned>(n));
    b.append(u.name, 0, n);
    Put8(&b, static_cast<unsigned>(u.kind));
    Put8(&b, static_cast<unsigned>(u.board));
    Put8(&b, static_cast<unsigned>(u.line));
    Put8(&b, static_cast<unsigned>(u.ids.size()));
    for (int id : u.ids) Put8(&b, static_cast<unsigned>(id));
  }
  return Frame(b);
}

std::string EncodeSample(const Sample& s) {
  std::string b;
  Put8(&b, kTypeSample);
  Put64(&b, s.timeNs);
  Put8(&b, static_cast<unsigned>(s.board));
  Put8(&b, static_cast<unsigned>(s.line));
  // A 16-bit count; Record writes at most kSlotCount words per sample.
  Put16(&b, static_cast<unsigned>(s.words.size()));
  for (const SampleWord& w : s.words) {
    Put16(&b, w.slot);
    Put16(&b, w.value);
  }
  return Frame(b);
}

bool ParseRecording(const std::string& bytes, Recording* out, std::string* error) {
  *out = Recording{};
  if (bytes.size() < sizeof kRecordingMagic ||
      std::memcmp(bytes.data(), kRecordingMagic, sizeof kRecordingMagic) != 0) {
    *error = "not a vexactl recording (no VXREC magic at its start)";
    return false;
  }
  size_t pos = sizeof kRecordingMagic;
  bool haveHeader = false;
  while (pos < bytes.size()) {
    const std::string at = "record at offset " + std::to_string(pos) + ": ";
    // Fewer than four bytes cannot hold a length: the tail is torn, and the records before it
    // still count.
    if (bytes.size() - pos < 4) {
      out->torn = true;
      out->tornBytes = bytes.size() - pos;
      break;
    }
    const uint32_t length = Le32(bytes, pos);
    // Zero is rejected because every record holds at least its type byte.
    if (length == 0 || length > kMaxRecordLength) {
      *error = at + "length " + std::to_string(length) + " is not 1.." + std::to_string(kMaxRecordLength);
      return false;
    }
    // Computed in 64 bits so a length near the limit cannot wrap the sum.
    const uint64_t whole = 4ull + length + 4ull;
    if (bytes.size() - pos < whole) {
      out->torn = true;
      out->tornBytes = bytes.size() - pos;
      break;
    }
    const bool last = bytes.size() - pos == whole;
    if (Crc32(bytes.data() + pos + 4, length) != Le32(bytes, pos + 4 + length)) {
      // A bad checksum is forgiven only on the final record after a header, as a record cut off
      // while being written; elsewhere it is damage.
      if (last && haveHeader) {  // a record written whole in size but not in content
        out->torn = true;
        out->tornBytes = whole;
        break;
      }
      *error = at + "checksum does not match (the file is damaged)";
      return false;
    }
    const unsigned type = static_cast<unsigned char>(bytes[pos + 4]);
    // The body runs from the byte after the type to just before the checksum.
    Cursor body(bytes, pos + 5, pos + 4 + length);
    std::string why;
    if (!haveHeader) {
      if (type != kTypeHeader) {
        *error = at + "the first record is not the header";
        return false;
      }
      if (!ParseHeader(body, &out->header, &why)) {
        *error = at + why;
        return false;
      }
      haveHeader = true;
    } else if (type == kTypeSample) {
      Sample s;
      if (!ParseSample(body, out->header, &s, &why)) {
        *error = at + why;
        return false;
      }
      out->samples.push_back(std::move(s));
    } else {
      *error = at + "unknown record type " + std::to_string(type);
      return false;
    }
    pos += whole;
  }
  if (!haveHeader) {
    *error = "the recording has no whole header record";
    return false;
  }
  return true;
}

bool ReadRecording(const std::string& path, Recording* out, std::string* error) {
  std::string bytes;
  platform::File file;
  if (!file.Open(path.c_str(), platform::Disposition::kReadOnly)) {
    *error = path + ": cannot be opened (missing, not a regular file, or not readable)";
    return false;
  }
  const int64_t size = file.Size();
  // The size is checked before reading so an oversized file is never loaded.
  if (size > static_cast<int64_t>(kMaxRecordingBytes)) {
    *error = path + ": " + std::to_string(size) + " bytes, more than the " + std::to_string(kMaxRecordingBytes) +
             " a reader takes (record shorter pieces with --duration)";
    return false;
  }
  if (size < 0 || !file.ReadAll(bytes)) {
    *error = path + ": cannot be read";
    return false;
  }
  if (!ParseRecording(bytes, out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

uint64_t LineTimeline::StartNs() const {
  // The first change of slot kSlotScr with any of its low six bits set; with none, the time of the
  // line's first sample.
  for (const SlotChange& c : slots[kSlotScr])
    if ((c.value & 0x3F) != 0) return c.timeNs;
  return firstNs;
}

LineTimeline TimelineOf(const Recording& r, int board, int line) {
  LineTimeline t;
  t.line = {board, line};
  for (const Sample& s : r.samples) {
    if (s.board != board || s.line != line) continue;
    // firstNs is the time of the line's first sample, even if that sample changed no kept slot.
    if (!t.any) t.firstNs = s.timeNs;
    t.any = true;
    for (const SampleWord& w : s.words) {
      std::vector<SlotChange>& changes = t.slots[w.slot];  // the reader checked slot < kSlotCount
      // Repeated values are dropped, so each list holds only real changes, each with the time it
      // was first seen.
      if (changes.empty() || changes.back().value != w.value) changes.push_back({s.timeNs, w.value});
    }
  }
  return t;
}

const RecordedUnit* FindRecordedUnit(const RecordingHeader& h, const std::string& name) {
  for (const RecordedUnit& u : h.units)
    if (strcasecmp(u.name.c_str(), name.c_str()) == 0) return &u;
  return nullptr;
}

}  // namespace vexactl
