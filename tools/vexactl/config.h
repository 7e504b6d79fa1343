// The configuration vexactl shows: the boards and units of Vexa.ini in the current folder, read
// with the same profile rules and ID-list parsing as libVexa, without loading it.
#pragma once

#include <string>
#include <vector>

namespace vexactl {

struct BoardConfig {
  int number = 0;           // 1-based, as in [BOARD_n]
  std::string kind;         // Kind: the board library's name
  int libBoardNo = 0;       // 0-based number of the board inside its library (boards of one Kind count up)
  int lineMax = 0;          // LineMax
  std::vector<int> stlMax;  // StlMax_k of lines 1..lineMax (-1 when missing)
};

struct UnitConfigEntry {
  std::string section;  // "DIO_1"
  int kind = 0;         // 1..6
  int unit = 0;         // unit number
  std::string kindKey;  // Kind key as written ("" when missing)
  std::string model;    // Model key as written ("" when missing)
  int board = -1;
  int line = -1;
  std::vector<int> ids;  // IDs in channel order
};

struct Config {
  std::string path;  // full path of Vexa.ini
  std::vector<BoardConfig> boards;
  std::vector<UnitConfigEntry> units;  // in file order
};

// Reads Vexa.ini of the current folder. False with *error when the file cannot be read or has
// no usable [VEXA] Board count (1..4).
bool ReadConfig(Config* config, std::string* error);

}  // namespace vexactl
