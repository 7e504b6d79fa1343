// The names and switches that make one board library out of the common body of code. Each
// board library is the common body plus one definition of kBoardTable (its table source). Its
// name, device base, boards, lines and line window come from the library's row of the board
// types (support/wire/board_types.h); the rest is the library's own.
#pragma once

#include <cstdint>

namespace boards {

struct BoardTable {
  const char* libName;     // file name without extension; INI, log and banner names derive from it
  const char* boardName;   // VX_boardname
  const char* dllName;     // VX_dllname
  const char* version;     // VX_version
  const char* moduleName;  // first field of every export log line
  const char* objectName;  // board object name prefix ("%s%d" with the board number)
  const char* deviceBase;  // device name without its number; the driver path is
                           // wire::kDevicePathPrefix, this and the device number
  int boardCount;          // board numbers 0..boardCount-1
  int lineCount;           // VX_maxline
  int lineWindowWords;     // words between the starts of two line windows
  int resetFirstWord;      // VX_reset fills words resetFirstWord..resetFirstWord+resetWordCount-1
  int resetWordCount;
  uint16_t interruptPreset;  // INT0R and INT1R of every line at open
  int fullHalfDefault;       // FullHalf_k default of the library INI
};

extern const BoardTable kBoardTable;

}  // namespace boards
