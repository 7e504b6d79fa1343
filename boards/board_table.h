// The names and switches that make one board library out of the common body of code. Each
// board library is the common body plus one definition of kBoardTable (its table source). Its
// name, generation, device base, switch rule, boards, lines and line window come from the
// library's row of the board types (support/wire/board_types.h); the rest is the library's own.
#pragma once

#include <cstdint>

#include "support/wire/board_types.h"
#include "support/wire/driver_requests.h"

namespace boards {

// How a memory access reaches the driver.
enum class MemoryAccess {
  kOneCall,         // one positioned transfer of 2 × count bytes
  kPerWord,         // one transfer of 2 bytes per word, in order
  kPerWordLength1,  // one transfer per word whose length field is 1 (the driver counts words)
};

// How the line configuration reaches the board beyond the BCR.
enum class DuplexOutput {
  kControlWordBits2And5,  // board control word bit 2 (line 0) or 5 (line 1), bits 1 and 4 set
  kControlWordBit5,       // board control word bit 5 for line 0, bits 1 and 4 set
  kWord1024WhenHalf,      // word 1024 of the line := 1 when FullHalf is 0, else 0
  kWord1026WhenFull,      // word 1026 of the line := 1 when FullHalf is non-zero, else 0
  kGncWrite6,             // GNC offset 6 := 1 when FullHalf is non-zero, else 0
  kGncBit6,               // GNC offset 6 read-modify-write of bit 4 × line
  kNone,                  // first generation: no line configuration
};

// BCR formula of the line configuration.
enum class BcrRule {
  kFullHalfTimes16,  // LongFrame × 256 + FullHalf × 16 + speed code
  kFullHalfFlag,     // (LongFrame & 0xFF) × 256 + speed code, + 0x10 when FullHalf is non-zero
};

struct BoardTable {
  const wire::BoardTypeRow* type;  // the library's row of the board types
  const char* boardName;           // VX_boardname
  const char* dllName;             // VX_dllname
  const char* version;             // VX_version
  const char* moduleName;          // first field of every export log line
  const char* objectName;          // board object name prefix ("%s%d" with the board number)
  MemoryAccess access;
  int resetFirstWord;  // VX_reset fills words resetFirstWord..resetFirstWord+resetWordCount-1
  int resetWordCount;
  uint16_t interruptPreset;  // INT0R and INT1R of every line at open (second generation)
  int fullHalfDefault;       // FullHalf_k default of the library INI
  BcrRule bcr;
  DuplexOutput duplex;
  uint32_t registerRecordBytes;  // 40, 28 or 24 (wire::kRegRecord*); 0: the driver takes none
  uint32_t infoRecordBytes;      // 40 or 28 passed through; 12: short answer converted to 28
  bool configWord;               // first generation: VX_start applies the configuration word 1025
  bool orStatusBits;             // first generation: VX_check_stat maps the status bits
};

extern const BoardTable kBoardTable;

// The fields of the board-type row, for brevity.
inline const char* LibName() { return kBoardTable.type->name; }
inline int BoardCount() { return kBoardTable.type->boards; }
inline int LineCount() { return kBoardTable.type->lines; }
inline bool FirstGeneration() { return kBoardTable.type->generation == 1; }

}  // namespace boards
