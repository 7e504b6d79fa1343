// The trace level of libVexa's log (LOGLEVEL in section [LOG] of VexaLog.ini in the current
// folder): shown, or changed through the support library's INI code, which keeps every other
// byte of the file. libVexa reads it as it loads, so a change takes effect at the next load.
#pragma once

#include <string>
#include <vector>

namespace vexactl {

// The `log` command: args are what follows "log" ("level" [N]). 0 done, 1 the file could not
// be written, 2 a usage error.
int RunLogCommand(const std::vector<std::string>& args);

}  // namespace vexactl
