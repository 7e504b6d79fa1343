// The commands that call libVexa for one unit or one word, each printing its values and the
// VX_ERR_* name of a result that is not 0.
#pragma once

#include <string>
#include <vector>

#include "tools/vexactl/link.h"
#include "tools/vexactl/snapshot.h"

namespace vexactl {

struct CommandOptions {
  bool yes = false;       // poke on a started line
  int timeoutMs = 1000;   // sio recv
  std::string sioConfig;  // sio recv --config BAUD,BIT,PARITY,STOP,RCVBUF,SNDBUF ("" none)
};

// Runs a unit or word command (args[0] is its name). 0 when every call returned 0, 1 when one did
// not, 2 for a usage error. `snapshot` tells which lines are started (for poke).
int RunCommand(const std::vector<std::string>& args, const CommandOptions& options, const VexaLibrary& vexa,
               const Snapshot& snapshot);

// Whether args[0] names a command RunCommand knows.
bool IsUnitCommand(const std::string& name);

// Parses a number: decimal, 0x hexadecimal or hexadecimal with a trailing h; false otherwise.
bool ParseNumber(const std::string& text, long long* value);

}  // namespace vexactl
