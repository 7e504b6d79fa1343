// Board manager: binds each board of Vexa.ini to its board library, opens the boards, starts the
// lines in the first process, and routes every link access of the units and the board-level
// exports to the right library. Boards and lines are 0-based here.
#pragma once

#include <cstdint>

#include "support/board_part.h"

namespace vexa {

// The functions of a board library, named as it exports them (support/wire/board_functions.def); null
// when the library lacks one.
struct BoardFunctions {
#define BOARD_FUNCTION(name, result, parameters, set) result(*name) parameters = nullptr;
#include "support/wire/board_functions.def"
#undef BOARD_FUNCTION
};

constexpr int kMaxBoards = vexaini::kMaxBoards;
constexpr int kMaxLines = vexaini::kMaxLines;

struct BoardEntry {
  char Kind[260] = {};
  int ID_Address = 1;
  int StlMax[kMaxLines] = {-1, -1, -1, -1};
  int TimeOutTimes[kMaxLines] = {1, 1, 1, 1};  // as used: 0..line_timing::kMaxTimeOutTimes
  void* hLibrary = nullptr;                    // null for a board that shares an earlier board's library
  int loaded = 0;
  int opened = 0;
  int lineStarted[kMaxLines] = {};
  int libBoardNo = -1;
  int lineCount = -1;
  BoardFunctions functions;
};

class VXBrdMng {
 public:
  VXBrdMng() = default;
  virtual ~VXBrdMng();
  VXBrdMng(const VXBrdMng&) = delete;
  VXBrdMng& operator=(const VXBrdMng&) = delete;

  // Reads Vexa.ini, loads and opens the boards, starts the lines (first process only).
  // 1 when every board and every started line came up.
  int Init();
  void UnloadAll();

  uint32_t Inp(int board, int line, int area, int id, uint16_t* data);
  uint32_t Out(int board, int line, int area, int id, uint16_t data);
  uint32_t CheckStat(int board, int line, uint16_t* status);
  uint32_t ClearStat(int board, int line);
  uint32_t GetC1CR(int board, int line, uint16_t* value);
  uint32_t SetC1CR(int board, int line, uint16_t value);
  uint32_t GetC2CR(int board, int line, uint16_t* value);
  uint32_t SetC2CR(int board, int line, uint16_t value);
  uint32_t BoardInfo(int board, void* info);

  int BoardCount() const { return m_boardCount; }
  // The entry of a board index in [0, 4), or null.
  const BoardEntry* Entry(int board) const;

 private:
  void TakeBoardSection(int i, const vexaini::BoardSection& section);
  int FindSameKind(int i) const;
  int LoadBoardLibrary(int i);
  int ShareBoardLibrary(int j, int i);
  uint32_t OpenBoard(int i);
  uint32_t StartLine(int i, int k, int max);
  // The access checks in order: range (VX_ERR_RANGE), loaded (VX_ERR_NOT_LOADED), opened
  // (VX_ERR_NOT_READY); VX_OK when all pass.
  uint32_t CheckAccess(int board, int line) const;
  uint32_t CheckBoardOnly(int board) const;
  bool IsLcx20(const BoardEntry& b) const;
  // A C1CR/C2CR register function after the access checks and the LCX20 check (13).
  template <class Value>
  uint32_t CallLcx20(int board, int line, uint32_t (*BoardFunctions::*function)(int, int, Value), Value value);

  BoardEntry m_boards[kMaxBoards];
  int m_boardCount = 0;
};

}  // namespace vexa
