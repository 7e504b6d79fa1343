// State shared by the exports of a board library: the library log and INI, the board table,
// the argument checks and the line configuration.
#pragma once

#include <cstdint>

#include "support/inifile.h"
#include "support/logfile.h"
#include "support/platform/device.h"

#if defined(_WIN32)
// The library's .def file (boards/CMakeLists.txt) names the exports of its function set.
#define BOARD_EXPORT extern "C"
#else
#define BOARD_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Every export declared from the one list of board functions: a definition whose signature
// differs from its row does not compile.
#define BOARD_FUNCTION(name, result, parameters, set) BOARD_EXPORT result name parameters;
#include "support/wire/board_functions.def"
#undef BOARD_FUNCTION
// Exported by the first-generation PC Card library only (not among the functions libVexa uses).
BOARD_EXPORT uint32_t VX_config(int board, int line, int fullHalf, int baudrate);

namespace boards {

enum Result : uint32_t {
  kOk = 0,
  kAlreadyOpen = 1,
  kNotOpen = 2,
  kOutOfRange = 3,
  kNoDevice = 4,
  kCommKept = 11,
  kRequestFailed = 12,
};

// Type words of the library's log lines.
inline constexpr uint32_t kLogFail = logtype::kBoardLibrary | logtype::kFail;
inline constexpr uint32_t kLogCall = logtype::kBoardLibrary | logtype::kCall;
inline constexpr uint32_t kLogDetail = logtype::kBoardLibrary | logtype::kEnd;

inline constexpr int kMaxBoards = 4;

struct BoardObject {
  int32_t boardNo = 0;
  char name[260] = {};
  platform::DeviceHandle handle = platform::kInvalidDevice;
  int32_t deviceNo = 0;
  char devicePath[260] = {};
  // First-generation PC Card: duplex and speed of line 0, applied at every VX_start.
  int32_t fullHalf = 1;
  int32_t baudrate = 1;
};

// Null when the library did not come up (its log could not be opened): every export then
// answers as with no board open.
LogFile* Log();
IniFile* Ini();
BoardObject* Board(int board);  // board already range-checked

// The argument checks in their order: board, line, ID, pointer; then whether the board is open.
// Returns kOk with *object set, or the result code.
uint32_t CheckBoard(int board, BoardObject** object);
uint32_t CheckBoardPointer(int board, const void* pointer, BoardObject** object);
uint32_t CheckLine(int board, int line, BoardObject** object);
uint32_t CheckLinePointer(int board, int line, const void* pointer, BoardObject** object);

// BCR and duplex output of a line. BCR = (longFrame × 256 + fullHalf × 16 + speed code) modulo
// 2^16, or with 0x10 for any non-zero fullHalf, by the board type's rule; any int is accepted:
// a longFrame outside 0..255 contributes its low 8 bits.
void ConfigureLine(BoardObject* b, int line, int fullHalf, int baudrate, int longFrame);

}  // namespace boards
