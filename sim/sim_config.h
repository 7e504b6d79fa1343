// What the link simulator reads from a configuration folder: the boards and units of Vexa.ini,
// read as the unit-access library reads them, and the simulator's own VexaSim.ini.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/unit_model.h"
#include "support/wire/board_types.h"

namespace sim {

// The board type a Kind value of Vexa.ini names (library name in any letter case, with or
// without ".dll"); null when it names no board type. The simulator emulates every board type of
// both generations.
const wire::BoardTypeRow* FindBoardKind(const std::string& kind);

struct SimBoard {
  int board = 0;     // 1-based, as in Vexa.ini
  std::string kind;  // Kind as written
  const wire::BoardTypeRow* type = nullptr;
  int libBoardNo = 0;      // number of the board inside its library: 0 for the first of its Kind
  std::string deviceName;  // device name the library opens: deviceBase + libBoardNo
};

// One unit of Vexa.ini. `problem` says why the unit cannot take part (the library would refuse
// to open it too); empty when it can.
struct SimUnit {
  UnitWiring wiring;
  std::string name;  // section name as the library forms it: "DIO_3"
  std::string problem;
};

// One key of a unit section of VexaSim.ini, in file order.
struct UnitSetting {
  std::string unit;   // section name as written
  std::string key;    // as written
  std::string value;  // trimmed, outer quotes removed
  int lineNo = 0;
};

struct SimConfig {
  std::string folder;  // absolute
  std::vector<SimBoard> boards;
  std::vector<SimUnit> units;
  uint32_t cycleUs = 0;  // VexaSim.ini [VexaSim] CycleMs, in microseconds; 0 when not set
  std::vector<UnitSetting> settings;
};

inline constexpr uint32_t kMinCycleMs = 1;
inline constexpr uint32_t kMaxCycleMs = 1000;

// A unit section name of a unit kind ("DIO_3", kind name in any letter case, the number as
// wire::SplitUnitSectionName takes it) -> kind 1..6 and unit 1..1024; false otherwise.
bool ParseUnitName(const std::string& text, int* kind, int* unit);

// Reads <folder>/Vexa.ini and, when present, <folder>/VexaSim.ini. False with *error naming the
// file, section and key at fault when the boards cannot be emulated or VexaSim.ini is malformed.
// Units the library would refuse are kept with their problem set.
bool LoadSimConfig(const std::string& folder, SimConfig* config, std::string* error);

}  // namespace sim
