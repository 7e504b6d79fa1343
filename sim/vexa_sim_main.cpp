// vexa-sim: virtual boards for the link system. Each subcommand lives in its own source and is
// listed in the table below.
#include <cstdio>
#include <cstring>

#include "sim/sim_commands.h"

namespace {

// One subcommand: run gets only the arguments after the subcommand's name.
struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* summary;
};

constexpr Command kCommands[] = {
    {"run", sim::RunCommand, "emulate the boards and units of a configuration folder"},
    {"replay", sim::ReplayCommand, "run the link with lines played from a recording (vexactl record)"},
    {"status", sim::StatusCommand, "show every board, line and unit of the running simulator"},
    {"get", sim::GetCommand, "show one unit of the running simulator"},
    {"set", sim::SetCommand, "change a setting of a unit of the running simulator"},
    {"fault", sim::FaultCommand, "set or clear a fault of a unit of the running simulator"},
    {"device", sim::DeviceCommand, "create, show and misconfigure virtual board devices"},
};

int Usage() {
  std::fprintf(stderr, "usage: vexa-sim <command> [arguments]\ncommands:\n");
  // %-8s pads each name to eight columns so the summaries line up.
  for (const Command& c : kCommands) std::fprintf(stderr, "  %-8s %s\n", c.name, c.summary);
  // Exit code 2 marks a usage error, both for a missing command and for an unknown one.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  for (const Command& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  std::fprintf(stderr, "vexa-sim: unknown command '%s'\n", argv[1]);
  return Usage();
}
