// The commands on recordings of the link (recording.h): record, diff and plot.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/vexactl/config.h"
#include "tools/vexactl/snapshot.h"

namespace vexactl {

struct RecordOptions {
  std::string path;
  std::vector<std::pair<int, int>> lines;  // (board, line); empty: every configured line
  int intervalMs = 10;                     // one read of each line per refresh
  int64_t durationMs = 0;                  // 0: until SIGINT or SIGTERM
};

// One look at the link (libVexa loaded as an observer); record calls it once per refresh and
// ends (exit 1) when it gives false.
using TakeLook = std::function<bool(Snapshot*)>;

// Writes the words of the chosen lines to o.path, a sample of the slots that changed per line
// and refresh, until the duration has passed or SIGINT/SIGTERM (blocked by the caller) comes.
// 0 when the file was written to the end, 1 when it could not be.
int Record(const Config& config, const RecordOptions& o, const TakeLook& take);

// Compares the output words of two recordings unit by unit (exit 0 same, 1 different, 2 a file
// that cannot be read). Each line's time is counted from its start; a change may lie up to
// toleranceMs apart; a value held less than settleMs counts as passed through and is left out.
int Diff(const std::string& a, const std::string& b, int toleranceMs, int settleMs, bool json);

// Writes an SVG of the words of `units` over time to `out` ("" : FILE with .svg). 0, or 1/2.
int Plot(const std::string& file, const std::vector<std::string>& units, const std::string& out);

}  // namespace vexactl
