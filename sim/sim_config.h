// What the link simulator reads from a configuration folder: the boards and units of Vexa.ini,
// read as the unit-access library reads them, and the simulator's own VexaSim.ini.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/unit_model.h"

namespace sim {

// How a board library finds the device of board number n (its n-th board of that kind).
enum class SwitchStyle {
  kBoardControlWord,  // probes devices 0..3 for the switch in GNC 0x54 bits 8 and 11 (active low)
  kGncWord6,          // probes devices 0..3 for the switch in GNC 0x06 bits 8 and 9
  kDeviceNumber,      // opens device n; no switch
};

// One board type the simulator can stand in for.
struct BoardKind {
  BoardType type;
  const char* deviceBase;    // device name without its number: "VX20Drv" for \\.\VX20Drv0
  int maxBoards;             // boards one library serves
  int lines;                 // lines per board
  uint32_t lineWindowWords;  // link word where line 1's window starts
  SwitchStyle switchStyle;
};

// The board kind a Kind value of Vexa.ini names (library name in any letter case, with or
// without ".dll"); null when the simulator has no emulation for it.
const BoardKind* FindBoardKind(const std::string& kind);

// The register word of a line window that starts, stops and single-starts the line.
inline constexpr uint32_t kScrWord = 704;
inline constexpr uint32_t kBcrWord = 711;

struct SimBoard {
  int board = 0;          // 1-based, as in Vexa.ini
  std::string kind;       // Kind as written
  const BoardKind* type = nullptr;
  int libBoardNo = 0;     // number of the board inside its library: 0 for the first of its Kind
  std::string deviceName; // device name the library opens: deviceBase + libBoardNo
};

// One unit of Vexa.ini. `problem` says why the unit cannot take part (the library would refuse
// to open it too); empty when it can.
struct SimUnit {
  UnitWiring wiring;
  std::string name;       // section name as the library forms it: "DIO_3"
  std::string problem;
};

// One key of a unit section of VexaSim.ini, in file order.
struct UnitSetting {
  std::string unit;       // section name as written
  std::string key;        // as written
  std::string value;      // trimmed, outer quotes removed
  int lineNo = 0;
};

struct SimConfig {
  std::string folder;           // absolute
  std::vector<SimBoard> boards;
  std::vector<SimUnit> units;
  uint32_t cycleUs = 0;         // VexaSim.ini [VexaSim] CycleMs, in microseconds; 0 when not set
  std::vector<UnitSetting> settings;
};

inline constexpr int kMaxUnitNumber = 1024;
inline constexpr uint32_t kMinCycleMs = 1;
inline constexpr uint32_t kMaxCycleMs = 1000;

// Kind name of a unit kind number 1..6 ("DIO"); "?" otherwise.
const char* UnitKindName(int kind);
// "DIO_3" style name (any letter case) -> kind 1..6 and unit 1..1024; false otherwise.
bool ParseUnitName(const std::string& text, int* kind, int* unit);

// Reads <folder>/Vexa.ini and, when present, <folder>/VexaSim.ini. False with *error naming the
// file, section and key at fault when the boards cannot be emulated or VexaSim.ini is malformed.
// Units the library would refuse are kept with their problem set.
bool LoadSimConfig(const std::string& folder, SimConfig* config, std::string* error);

}  // namespace sim
