// The board types of the board family: one row per board library, with what the link needs to
// know of it (its Kind name, the device it opens, how many boards and lines it serves, how it
// finds the device of a board number). The numbers of BoardType are stored in device files.
#pragma once

#include <cstdint>

namespace wire {

enum class BoardType : uint32_t {
  None = 0,
  VX20Mst = 1,
  VX20Pcc,
  K3VXMst64,
  VX20eMst,
  K3VXMst,
  K1EVXMst,
  K2VXMst,
  MVXMst,
  VXMst02,
  VXPcc,
  BxVMst,
};

// How a board library finds the device of its board number n.
enum class SwitchRule {
  kBoardControlWord,  // probes devices 0..3 for the switch in the board control word
                      // bits 8 and 11, active low
  kGncWord6,          // probes devices 0..3 for the switch in GNC 0x06 bits 8 and 9
  kSwitchWord1026,    // probes devices for the switch word 1026 of line 0's window
  kDeviceNumber,      // opens device n; no switch
};

struct BoardTypeRow {
  BoardType type;
  const char* name;          // library file name and Kind of Vexa.ini: "VX20Mst"
  int generation;            // of the board's link controller: 1 first, 2 second
  const char* deviceBase;    // device name without its number: "VX20Drv" for \\.\VX20Drv0
  int boards;                // boards one library serves (board numbers 0..boards-1)
  int lines;                 // lines per board
  uint32_t lineWindowWords;  // link word where line 1's window starts; 2048 (the device's
                             // window) on one-line boards
  SwitchRule switchRule;
};

inline constexpr BoardTypeRow kBoardTypes[] = {
    {BoardType::VX20Mst, "VX20Mst", 2, "VX20Drv", 4, 2, 2048, SwitchRule::kBoardControlWord},
    {BoardType::VX20Pcc, "VX20Pcc", 2, "VX20Pcc", 2, 1, 2048, SwitchRule::kDeviceNumber},
    {BoardType::K3VXMst64, "K3VXMst64", 2, "K3VXDrv64b", 1, 1, 2048, SwitchRule::kDeviceNumber},
    {BoardType::VX20eMst, "VX20eMst", 2, "VX20eDrv", 4, 2, 1024, SwitchRule::kGncWord6},
    {BoardType::K3VXMst, "K3VXMst", 2, "K3VXDrv", 1, 1, 2048, SwitchRule::kDeviceNumber},
    {BoardType::K1EVXMst, "K1EVXMst", 2, "K1EVXDRV", 2, 1, 2048, SwitchRule::kDeviceNumber},
    {BoardType::K2VXMst, "K2VXMst", 2, "K2VXDrv", 1, 1, 2048, SwitchRule::kDeviceNumber},
    {BoardType::MVXMst, "MVXMst", 2, "MVexaDrv", 4, 1, 2048, SwitchRule::kBoardControlWord},
    {BoardType::VXMst02, "VXMst02", 1, "Vexa2Drv", 4, 2, 2048, SwitchRule::kSwitchWord1026},
    {BoardType::VXPcc, "VXPcc", 1, "VXPcc", 2, 1, 2048, SwitchRule::kDeviceNumber},
    {BoardType::BxVMst, "BxVMst", 1, "BXVDRV", 4, 1, 2048, SwitchRule::kSwitchWord1026},
};

// The word of a line window whose bits 0..5 start the line with the IDs up to their value and
// whose 0 stops it: SCR (704) on the second generation, the line control word 0 on the first.
constexpr uint32_t LineControlWord(const BoardTypeRow& row) { return row.generation == 1 ? 0 : 704; }

// The row of a board type; null for None and unknown values.
constexpr const BoardTypeRow* FindBoardType(BoardType type) {
  for (const BoardTypeRow& row : kBoardTypes)
    if (row.type == type) return &row;
  return nullptr;
}

// Name of a board type ("VX20Mst"), "?" for an unknown value.
constexpr const char* BoardTypeName(BoardType type) {
  const BoardTypeRow* row = FindBoardType(type);
  return row != nullptr ? row->name : "?";
}

// Parses a board type name (ASCII letters in any case); false when unknown.
bool ParseBoardType(const char* name, BoardType* type);

// The board type a Kind value of Vexa.ini names: its library name in any letter case, with or
// without a ".dll" suffix in any case (as the library lookup takes it); null when none.
const BoardTypeRow* BoardTypeOfKind(const char* kind);

}  // namespace wire
