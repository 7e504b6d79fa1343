// Since when each unit is in its state (answering, silent, trouble, not configured), kept across
// vexactl runs in a small file per configuration in the runtime directory, and the changes seen
// from one look to the next (watch shows the last few as events).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/vexactl/snapshot.h"

namespace vexactl {

// The state of a unit as one word: "answering", "silent" (bit 15 of its condition: no answer
// from the unit), "trouble" (anything else that keeps it from answering) or "not configured"
// (its board or line is not in Vexa.ini).
const char* UnitStateName(const UnitState& u);

// When a unit's state began, as far as vexactl knows.
struct Since {
  std::string state;
  int64_t since = 0;  // wall-clock seconds: the first look that saw the state
  int64_t after = 0;  // the last look before it, which saw another state; 0: no earlier look
                      // (since is then only when vexactl first saw the unit so)
  int64_t seen = 0;   // the latest look that saw the state
};

// The since-times of the units of one configuration. Loaded from and saved to a file of the
// runtime directory; a file that is missing, damaged or written by someone else gives an empty
// book or skips the lines it cannot take (those states then count as first seen), never an
// error. Several vexactl at once: each save replaces the file whole, the last one wins.
class SinceBook {
 public:
  // Binds the book to the file of the configuration at `vexaIni` (its full path) and reads it.
  // False (an empty book that is not saved) when the runtime directory cannot be had.
  bool Load(const std::string& vexaIni);
  // Brings the book up to the units of `s` as seen at `now` (wall-clock seconds): a unit whose
  // state differs from the book's begins a new one (an event when the book knew an earlier
  // state); units `s` lacks leave the book, so pass the whole look (before a filter). Fills
  // each unit's state and since-time in `s`. Returns the events of this look.
  std::vector<StateEvent> Update(Snapshot* s, int64_t now);
  // Writes the book (atomically: readers see the old file or the new one whole). False with
  // *error when it cannot.
  bool Save(std::string* error) const;
  const std::string& Path() const { return m_path; }

  // The file's text, and reading it (lines that are not exactly as written are skipped).
  std::string Text() const;
  void Parse(const std::string& text);

 private:
  std::string m_path;
  std::map<std::string, Since> m_units;  // by section name in upper case
};

// "2026-12-14 05:30:12", local time.
std::string TimeText(int64_t seconds);

}  // namespace vexactl
