// vexactl record: the words of chosen lines, each change with its time, appended to a file.
#include <cstdio>

#include "support/platform/clock.h"
#include "support/platform/file.h"
#include "support/platform/stop_signals.h"
#include "tools/vexactl/recording.h"
#include "tools/vexactl/recording_commands.h"

namespace vexactl {
namespace {

// The slots of a line as last written, and which of them were read.
struct LineRecord {
  // The copy of each slot last appended, compared against each new look so that only changes are
  // written.
  int board = 0, line = 0;
  bool any = false;  // a sample was written
  uint16_t values[kSlotCount] = {};
  bool known[kSlotCount] = {};
};

// An empty line list chooses every line.
bool Chosen(const RecordOptions& o, int board, int line) {
  if (o.lines.empty()) return true;
  for (const auto& l : o.lines)
    if (l.first == board && l.second == line) return true;
  return false;
}

// The slots read this look, as values and flags.
void SlotsOf(const LineState& l, uint16_t* values, bool* known) {
  // Flags are cleared first so a slot not read this look is neither compared nor written; its
  // value entry is left as it was.
  for (int i = 0; i < kSlotCount; ++i) known[i] = false;
  if (l.wordsRead)
    for (int i = 0; i < 192; ++i) {
      values[i] = l.words[i];
      known[i] = true;
    }
  if (l.scrKnown) values[kSlotScr] = l.scr, known[kSlotScr] = true;
  if (l.ssrKnown) values[kSlotSsr] = l.ssr, known[kSlotSsr] = true;
  if (l.countsKnown) {
    values[kSlotCount1] = l.count1, known[kSlotCount1] = true;
    values[kSlotCount2] = l.count2, known[kSlotCount2] = true;
  }
}

}  // namespace

// Returns 2 when no line matches, 1 when the snapshot, the file creation or a write fails, and 0
// after the duration ends or a stop signal arrives.
int Record(const Config& config, const RecordOptions& o, const TakeLook& take) {
  RecordingHeader header;
  header.intervalUs = static_cast<uint32_t>(o.intervalMs) * 1000u;
  header.startSeconds = platform::WallSeconds();
  std::vector<LineRecord> lines;
  for (const BoardConfig& b : config.boards)
    for (int k = 1; k <= b.lineMax && k <= 8; ++k)
      if (b.number <= 4 && Chosen(o, b.number, k)) {
        header.lines.push_back({b.number, k});
        LineRecord r;
        r.board = b.number;
        r.line = k;
        lines.push_back(r);
      }
  if (lines.empty()) {
    std::fprintf(stderr, "vexactl record: no line to record\n");
    return 2;
  }
  for (const UnitConfigEntry& u : config.units) {
    // Units get the same limits; IDs outside 1..63 are dropped, at most 255 are kept so their
    // count fits one byte, and a unit with a longer name is left out.
    if (!Chosen(o, u.board, u.line) || u.board < 1 || u.board > 4 || u.line < 1 || u.line > 8) continue;
    RecordedUnit r{u.section, u.kind, u.board, u.line, {}};
    for (int id : u.ids)
      if (id >= 1 && id <= 63 && r.ids.size() < 255) r.ids.push_back(id);
    if (r.name.size() <= 255) header.units.push_back(r);
  }

  platform::File file;
  if (!file.Open(o.path.c_str(), platform::Disposition::kCreateAlways)) {
    std::fprintf(stderr, "vexactl record: %s: cannot be created\n", o.path.c_str());
    return 1;
  }
  // Every record goes out with one write, so a recorder that dies tears at most the last one.
  auto append = [&](const std::string& bytes) {
    return file.Write(bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
  };
  // Magic and header go first, as the reader rejects a file whose first record is not the header.
  if (!append(std::string(kRecordingMagic, sizeof kRecordingMagic)) || !append(EncodeHeader(header))) {
    std::fprintf(stderr, "vexactl record: %s: cannot be written\n", o.path.c_str());
    return 1;
  }
  const uint64_t start = platform::MonotonicNs();
  const uint64_t intervalNs = static_cast<uint64_t>(o.intervalMs) * 1000000u;
  // An end of 0 means record until stopped.
  const uint64_t endNs = o.durationMs > 0 ? start + static_cast<uint64_t>(o.durationMs) * 1000000u : 0;
  uint64_t due = start, samples = 0;
  Snapshot s;
  s.folder = config.path;
  for (;;) {
    if (!take(&s)) return 1;
    const uint64_t now = platform::MonotonicNs();
    for (LineRecord& r : lines) {
      const LineState* state = nullptr;
      for (const BoardState& b : s.boards)
        if (b.config.number == r.board)
          for (const LineState& l : b.lines)
            if (l.line == r.line) state = &l;
      if (state == nullptr) continue;
      uint16_t values[kSlotCount];
      bool known[kSlotCount];
      SlotsOf(*state, values, known);
      Sample sample{now - start, r.board, r.line, {}};
      for (int i = 0; i < kSlotCount; ++i) {
        // A slot goes into the sample when it was read and either the line has no sample yet, the
        // slot was never written, or its value differs from the last one written.
        if (!known[i] || (r.any && r.known[i] && r.values[i] == values[i])) continue;
        sample.words.push_back({static_cast<uint16_t>(i), values[i]});
        r.values[i] = values[i];
        r.known[i] = true;
      }
      // A look with no change writes nothing, so the file grows with changes, not with time.
      if (sample.words.empty()) continue;
      if (!append(EncodeSample(sample))) {
        std::fprintf(stderr, "vexactl record: %s: cannot be written\n", o.path.c_str());
        return 1;
      }
      r.any = true;
      ++samples;
    }
    // Said once the first look is in the file, so what starts after this line is recorded.
    if (due == start) {
      std::printf("vexactl: recording %zu line%s to %s (stop with Ctrl+C or SIGTERM)\n", lines.size(),
                  lines.size() == 1 ? "" : "s", o.path.c_str());
      std::fflush(stdout);
    }
    if (endNs != 0 && now >= endNs) break;
    // Looks are kept on a fixed grid from the start; when a look overruns, the next is due now, so
    // no burst of catch-up looks follows.
    due += intervalNs;
    const uint64_t after = platform::MonotonicNs();
    if (due < after) due = after;
    uint64_t waitNs = due - after;
    // The wait is cut at the end time so recording stops close to the duration.
    if (endNs != 0 && endNs > after && endNs - after < waitNs) waitNs = endNs - after;
    // A nonzero return means a stop signal arrived; the wait is truncated to whole milliseconds.
    if (platform::WaitStopSignal(static_cast<int>(waitNs / 1000000u)) != 0) break;
  }
  std::printf("vexactl: %llu samples recorded in %.3f s\n", static_cast<unsigned long long>(samples),
              static_cast<double>(platform::MonotonicNs() - start) / 1e9);
  return 0;
}

}  // namespace vexactl
