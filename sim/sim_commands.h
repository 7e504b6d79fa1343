// Subcommands of vexa-sim: each takes the arguments after its own name and returns the exit code.
#pragma once

namespace sim {

struct LinkOptions;

// The options of the link that run and replay share: --keep and --cycle-ms N at argv[*i]. 1 when
// it took one (*i on its last word), 0 when argv[*i] is none of them, -1 for a bad value (said
// on stderr after `program`).
int TakeLinkOption(const char* program, int argc, char** argv, int* i, LinkOptions* options);

int DeviceCommand(int argc, char** argv);
int RunCommand(int argc, char** argv);
int ReplayCommand(int argc, char** argv);
int StatusCommand(int argc, char** argv);
int GetCommand(int argc, char** argv);
int SetCommand(int argc, char** argv);
int FaultCommand(int argc, char** argv);

}  // namespace sim
