// One look at the link: every board, line and unit of the configuration with the state the
// libraries show, and whether each answers; printed as text or as one JSON object.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/vexactl/config.h"
#include "tools/vexactl/link.h"

namespace vexactl {

// Who started the lines this look is taken on.
enum class LinkMode {
  kApplication,  // a live application holds libVexa (it started the lines)
  kStarted,      // vexactl loaded libVexa itself (--start)
  kNotStarted,   // no live application holds libVexa, and no line is started
  kOrphaned,     // no live application holds libVexa, yet lines are started: the application
                 // that started them ended without unloading libVexa (it was killed)
};

struct LineState {
  int line = 0;  // 1-based
  int stlMax = -1;
  uint32_t ledResult = 0;
  uint16_t led = 0;
  bool scrKnown = false;  // second-generation boards show their start register
  uint16_t scr = 0;
  bool ssrKnown = false;
  uint16_t ssr = 0;
  bool countsKnown = false;
  uint16_t count1 = 0, count2 = 0;
  bool wordsRead = false;
  uint16_t words[192] = {};  // status (0..63), output (64..127), input (128..191) words by ID
  std::string trouble;       // empty when the line is fine

  int MaxId() const { return scr & 0x3F; }
};

struct BoardState {
  BoardConfig config;
  uint32_t check = 0;       // VX_CheckBoard
  bool bound = false;       // its board library's read-only exports are reachable
  std::string libraryFile;  // when the library is not loaded: the file libVexa would load, "" when none
  std::vector<LineState> lines;
};

struct UnitState {
  UnitConfigEntry config;
  bool read = false;                            // the words below were read
  uint32_t condition = 0;                       // OR of the status words of its IDs
  std::vector<uint16_t> status, output, input;  // per ID
  std::string trouble;                          // empty when the unit answers
  // Its state and since when (unit_since.h); since 0: not known (no book was kept).
  std::string state;
  int64_t since = 0;       // wall-clock seconds
  int64_t sinceAfter = 0;  // the look before, which saw another state; 0: since is first seen
};

// A unit's change of state between two looks.
struct StateEvent {
  std::string unit;
  std::string from, to;
  int64_t time = 0;  // wall-clock seconds of the look that saw the change
};

struct Snapshot {
  std::string folder;
  LinkMode mode = LinkMode::kNotStarted;
  std::vector<BoardState> boards;
  std::vector<UnitState> units;
  uint64_t sequence = 0;  // refresh number in watch
  std::vector<StateEvent> events;  // the latest changes of state, oldest first (watch)
  bool showEvents = false;         // print them (watch)
  bool decode = true;              // explain condition and SSR bits in the text
  bool Trouble() const;
  // Whether a board of the configuration could not be opened (VX_CheckBoard not 0).
  bool BoardMissing() const;
};

// What a look is narrowed to: the units named (section names, any case) and the lines given
// (board, line), each with the boards and lines it lies on. Empty: everything.
struct Filter {
  std::vector<std::string> units;
  std::vector<std::pair<int, int>> lines;
  bool Empty() const { return units.empty() && lines.empty(); }
};

// False with *error naming the first unit or line of `filter` that Vexa.ini lacks.
bool CheckFilter(const Config& config, const Filter& filter, std::string* error);

// Drops from `s` the units, lines and boards `filter` leaves out (nothing when it is empty).
void ApplyFilter(const Filter& filter, Snapshot* s);

// Reads the state of every board, line and unit. `mode` is who holds libVexa; kNotStarted becomes
// kOrphaned when a line reads started.
void TakeSnapshot(const Config& config, LinkMode mode, const VexaLibrary& vexa,
                  const std::vector<BoardLibrary>& libraries, Snapshot* out);

std::string SnapshotText(const Snapshot& s, bool words);
// A string as JSON text (valid UTF-8 whatever the bytes: a byte outside it reads U+FFFD).
std::string JsonQuote(const std::string& s);
std::string SnapshotJson(const Snapshot& s);

}  // namespace vexactl
