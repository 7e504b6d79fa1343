// The simulator's configuration reader on a folder whose Vexa.ini is the input up to its
// first NUL and whose VexaSim.ini is the rest: it accepts or refuses with a reason, and what it
// accepts is within the documented ranges.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_util.h"
#include "sim/sim_config.h"

using fuzzutil::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto files = fuzzutil::SplitAtNul(data, size);
  static const std::string folder = fuzzutil::ScratchFolder() + "/sim";
  std::filesystem::create_directories(folder);
  fuzzutil::WriteFile(folder + "/Vexa.ini", files.first);
  fuzzutil::WriteFile(folder + "/VexaSim.ini", files.second);

  sim::SimConfig config;
  std::string error;
  if (!sim::LoadSimConfig(folder, &config, &error)) {
    Require(!error.empty(), "a refused configuration says why");
    return 0;
  }
  Require(
      config.cycleUs == 0 || (config.cycleUs >= sim::kMinCycleMs * 1000 && config.cycleUs <= sim::kMaxCycleMs * 1000),
      "the cycle time is unset or within its range");
  for (const auto& board : config.boards) Require(board.type != nullptr, "every board accepted is emulated");
  for (const auto& unit : config.units) {
    int kind = 0;
    int number = 0;
    Require(sim::ParseUnitName(unit.name, &kind, &number), "every unit has a unit name");
  }
  return 0;
}
