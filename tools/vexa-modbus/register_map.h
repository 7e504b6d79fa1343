// Where each unit of Vexa.ini appears in the gateway's Modbus tables. The address of a word
// depends only on its board, line and ID, never on the order of the units in the file, so
// adding, removing or moving one unit never moves the registers of another:
//
//   slot(board, line, ID) = ((board - 1) * 4 + (line - 1)) * 63 + (ID - 1)   (0..1007)
//
// The IDs of a line, and the lines one after the other, are contiguous, so a block read of up
// to 125 registers covers whole stretches of a fully configured link.
//
//   input registers   slot          the ID's input word
//                     1024 + slot   the ID's status word (the unit's condition)
//   holding registers slot          the ID's output word
//   discrete inputs   16 * slot + k bit k of a DIO unit's input word
//   coils             16 * slot + k bit k of a DIO unit's output word
//   input registers   2048 + 2 * slot(channel's first ID), + 1
//                                   an encoder channel's count as a 32-bit two's complement
//                                   number in two registers, high word first unless the word
//                                   order is low first ("ENC" channels' 16-bit data sign-extended)
//
// Serial (SIO) units are not mapped: their words carry a byte stream, not values.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/vexactl/config.h"

namespace vexamodbus {

enum class Table : uint8_t { kCoil, kDiscreteInput, kHolding, kInput };
inline constexpr int kTableCount = 4;

// The word of a line window an address shows; its value is words[area + id] of the line's
// 192 words (status 0..63, output 64..127, input 128..191).
enum class Area : uint8_t { kStatus = 0, kOutput = 64, kInput = 128 };

struct Cell {
  int unit = -1;  // index into Config::units; -1: nothing at this address
  int line = 0;   // index into RegisterMap::lines
  int id = 0;
  Area area = Area::kInput;
  int bit = -1;  // 0..15 for a coil or discrete input, -1 for a whole word
  // An encoder count: the IDs of its high and low data words (high 0: 16-bit data in the low
  // word, sign-extended), and which half of the 32-bit value the address shows.
  bool count = false;
  int highId = 0;
  int lowId = 0;
  bool highHalf = false;
  bool Mapped() const { return unit >= 0; }
};

struct UnmappedUnit {
  std::string section;
  std::string reason;
};

struct RegisterMap {
  std::vector<std::pair<int, int>> lines;  // (board, line) of every mapped word, each once
  std::vector<Cell> tables[kTableCount];   // indexed by address, up to the highest mapped one
  std::vector<UnmappedUnit> unmapped;      // in file order

  // The cell at address, or nullptr when the address shows nothing.
  const Cell* At(Table table, int address) const;
  // Whether every address of [first, first + count) shows a word or bit.
  bool AllMapped(Table table, int first, int count) const;
};

inline constexpr int kStatusBase = 1024;
inline constexpr int kCountBase = 2048;

enum class WordOrder { kHighFirst, kLowFirst };
int Slot(int board, int line, int id);

RegisterMap BuildRegisterMap(const vexactl::Config& config, WordOrder order = WordOrder::kHighFirst);

const char* TableName(Table table);
const char* AreaName(Area area);

// The map as a table for people (ranges of bits on one row) and as CSV with one row per address
// (table,address,unit,kind,board,line,id,word,bit), for import into an HMI.
std::string MapText(const vexactl::Config& config, const RegisterMap& map);
std::string MapCsv(const vexactl::Config& config, const RegisterMap& map);

}  // namespace vexamodbus
