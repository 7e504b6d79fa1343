// The scan: which IDs of each started line answer, against the units Vexa.ini puts there.
#pragma once

#include <string>
#include <vector>

#include "tools/vexactl/snapshot.h"

namespace vexactl {

struct ScanUnit {
  std::string name;
  std::vector<int> ids;
  std::vector<int> silentIds;  // its IDs that do not answer
  std::vector<int> abovePoll;  // its IDs above the line's highest ID (not polled)
};

struct ScanLine {
  int board = 0, line = 0;
  bool scanned = false;              // its status words were read on a started line
  int highestId = 0;                 // the IDs polled are 1..highestId
  int stlMax = -1;                   // StlMax of Vexa.ini
  int units = 0;                     // units Vexa.ini puts on the line
  std::string note;                  // why it was not scanned, or how (start state unknown)
  std::vector<int> answering;        // every ID that answers
  std::vector<std::string> present;  // configured units that answer on all their IDs
  std::vector<ScanUnit> missing;     // configured units with an ID that does not answer
  std::vector<int> unexpected;       // answering IDs no configured unit claims
  std::vector<std::string> hints;    // what the unexpected IDs may mean (a wrong kind or model)
};

struct ScanResult {
  std::vector<ScanLine> lines;
  int Differences() const;
};

// Reads the scan from a look at the link (TakeSnapshot, after ApplyFilter for --line).
// A line is scanned when it is started (its highest ID read from the SCR) or, on a board type
// whose start state cannot be read, up to its StlMax; an ID answers when bit 15 of its status
// word is clear. A line that is not started or whose words cannot be read is a difference.
ScanResult Scan(const Snapshot& s);

std::string ScanText(const ScanResult& r);
std::string ScanJson(const Snapshot& s, const ScanResult& r);

}  // namespace vexactl
