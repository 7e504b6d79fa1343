// vexactl diff A B: whether two recordings show the same output words, unit by unit. Each line's
// time counts from its start (the sample where an application had started it), so a recording
// of the plant and one made on a desk against its replay line up.
#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/vexactl/recording.h"
#include "tools/vexactl/recording_commands.h"

namespace vexactl {
namespace {

struct Change {
  int64_t timeNs;  // from the line's start
  uint16_t value;
};

// The changes of one slot of a line: its first value, then every new one. A value held for less
// than settleNs before the next change is left out (a step the application passed through, which
// a recording sees or misses by the moment of its reads), and so is the repeat that may follow.
std::vector<Change> ChangesOf(const LineTimeline& t, int slot, int64_t settleNs) {
  std::vector<Change> all, out;
  if (!t.Known(slot)) return out;
  const int64_t origin = static_cast<int64_t>(t.StartNs());
  for (const SlotChange& c : t.slots[static_cast<size_t>(slot)])
    all.push_back({static_cast<int64_t>(c.timeNs) - origin, c.value});
  for (size_t i = 0; i < all.size(); ++i) {
    const bool passing = i > 0 && i + 1 < all.size() && all[i + 1].timeNs - all[i].timeNs < settleNs;
    if (!passing && (out.empty() || out.back().value != all[i].value)) out.push_back(all[i]);
  }
  return out;
}

std::string Seconds(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ns) / 1e9);
  return text;
}

std::string Word(uint16_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%04Xh", v);
  return text;
}

// "" when the two lists agree (same values in the same order, each change after the first within
// the tolerance), else what differs first.
std::string Compare(const std::vector<Change>& a, const std::vector<Change>& b, int64_t toleranceNs) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    if (a[i].value != b[i].value)
      return "change " + std::to_string(i + 1) + ": A " + Word(a[i].value) + " at " + Seconds(a[i].timeNs) + ", B " +
             Word(b[i].value) + " at " + Seconds(b[i].timeNs);
    if (i > 0 && std::llabs(a[i].timeNs - b[i].timeNs) > toleranceNs)
      return "change " + std::to_string(i + 1) + " to " + Word(a[i].value) + ": A at " + Seconds(a[i].timeNs) +
             ", B at " + Seconds(b[i].timeNs);
  }
  if (a.size() != b.size()) {
    const bool aLonger = a.size() > b.size();
    const Change& extra = aLonger ? a[n] : b[n];
    return std::string(aLonger ? "A" : "B") + " changes once more (" + std::to_string(n + 1) + ": " +
           Word(extra.value) + " at " + Seconds(extra.timeNs) + ")";
  }
  return "";
}

struct Entry {
  std::string unit;
  int id = 0;              // 0: the unit as a whole
  std::string difference;  // "" when the same
};

// JSON string of printable ASCII text (unit names are checked to be so by the reader).
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

}  // namespace

int Diff(const std::string& pathA, const std::string& pathB, int toleranceMs, int settleMs, bool json) {
  Recording a, b;
  std::string error;
  if (!ReadRecording(pathA, &a, &error) || !ReadRecording(pathB, &b, &error)) {
    std::fprintf(stderr, "vexactl diff: %s\n", error.c_str());
    return 2;
  }
  const int64_t toleranceNs = static_cast<int64_t>(toleranceMs) * 1000000;
  const int64_t settleNs = static_cast<int64_t>(settleMs) * 1000000;
  std::vector<Entry> entries;
  for (const RecordedUnit& ua : a.header.units) {
    const RecordedUnit* ub = FindRecordedUnit(b.header, ua.name);
    if (ub == nullptr) {
      entries.push_back({ua.name, 0, "only in A"});
      continue;
    }
    if (ua.ids != ub->ids) {
      entries.push_back({ua.name, 0, "its IDs differ"});
      continue;
    }
    const LineTimeline ta = TimelineOf(a, ua.board, ua.line), tb = TimelineOf(b, ub->board, ub->line);
    for (int id : ua.ids)
      entries.push_back(
          {ua.name, id, Compare(ChangesOf(ta, 64 + id, settleNs), ChangesOf(tb, 64 + id, settleNs), toleranceNs)});
  }
  for (const RecordedUnit& ub : b.header.units)
    if (FindRecordedUnit(a.header, ub.name) == nullptr) entries.push_back({ub.name, 0, "only in B"});

  bool same = true;
  for (const Entry& e : entries) same = same && e.difference.empty();
  if (json) {
    std::string j = "{\"same\":" + std::string(same ? "true" : "false") +
                    ",\"tolerance_ms\":" + std::to_string(toleranceMs) + ",\"settle_ms\":" + std::to_string(settleMs) +
                    ",\"outputs\":[";
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      j += std::string(i ? "," : "") + "{\"unit\":" + Quote(e.unit) +
           ",\"id\":" + (e.id ? std::to_string(e.id) : "null") +
           ",\"same\":" + (e.difference.empty() ? "true" : "false") +
           ",\"difference\":" + (e.difference.empty() ? "null" : Quote(e.difference)) + "}";
    }
    std::printf("%s]}\n", j.c_str());
  } else {
    for (const Entry& e : entries) {
      const std::string where = e.id ? e.unit + " ID " + std::to_string(e.id) + " output" : e.unit;
      std::printf("%-24s %s\n", where.c_str(), e.difference.empty() ? "same" : e.difference.c_str());
    }
    std::printf("%s (tolerance %d ms, settle %d ms)\n", same ? "same outputs" : "outputs differ", toleranceMs,
                settleMs);
  }
  return same ? 0 : 1;
}

}  // namespace vexactl
