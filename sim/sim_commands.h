// Subcommands of vexa-sim: each takes the arguments after its own name and returns the exit code.
#pragma once

namespace sim {

int DeviceCommand(int argc, char** argv);

}  // namespace sim
