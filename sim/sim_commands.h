// Subcommands of vexa-sim: each takes the arguments after its own name and returns the exit code.
#pragma once

namespace sim {

int DeviceCommand(int argc, char** argv);
int RunCommand(int argc, char** argv);
int ReplayCommand(int argc, char** argv);
int StatusCommand(int argc, char** argv);
int GetCommand(int argc, char** argv);
int SetCommand(int argc, char** argv);
int FaultCommand(int argc, char** argv);

}  // namespace sim
