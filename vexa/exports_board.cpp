// The nine board-level exports. They test the board's own state, not the ready flag.
#include "include/vexa.h"
#include "support/logfile.h"
#include "support/platform/clock.h"
#include "vexa/brdmng.h"
#include "vexa/frame.h"

namespace {

constexpr uint32_t kTrace = logtype::kFrame | logtype::kCall;  // 0x102

// Board in 1..4 and not above the board count (VX_ERR_RANGE), loaded (VX_ERR_NOT_LOADED), opened
// (VX_ERR_NOT_READY); then, when withLine, line in 1..lineCount (VX_ERR_RANGE). An inert library
// has no board loaded.
uint32_t CheckBoard(int board, int line, bool withLine) {
  if (board < 1 || board > vexa::kMaxBoards) return VX_ERR_RANGE;
  if (vexa::Inert()) return VX_ERR_NOT_LOADED;
  const vexa::VXBrdMng& boards = vexa::Boards();
  if (board > boards.BoardCount()) return VX_ERR_RANGE;
  const vexa::BoardEntry* b = boards.Entry(board - 1);
  if (!b->loaded) return VX_ERR_NOT_LOADED;
  if (!b->opened) return VX_ERR_NOT_READY;
  if (withLine && (line < 1 || line > b->lineCount)) return VX_ERR_RANGE;
  return VX_OK;
}

}  // namespace

extern "C" {

VEXA_API uint32_t VX_BeginPeriod(void) {
  const uint32_t r = platform::TimeBeginPeriod(1);
  vexa::Log().Writef(kTrace, "VX_BeginPeriod: Ret(%xh)", r);
  return r;
}

VEXA_API uint32_t VX_EndPeriod(void) {
  const uint32_t r = platform::TimeEndPeriod(1);
  vexa::Log().Writef(kTrace, "VX_EndPeriod: Ret(%xh)", r);
  return r;
}

VEXA_API uint32_t VX_CheckBoard(int board) {
  const uint32_t r = CheckBoard(board, 0, false);
  vexa::Log().Writef(kTrace, "VX_CheckBoard: Board(%d): Ret(%xh)", board, r);
  return r;
}

VEXA_API uint32_t VX_CheckStatusLED(int board, int line, uint16_t* status) {
  uint32_t r = CheckBoard(board, line, true);
  if (r == VX_OK) r = status != nullptr ? vexa::Boards().CheckStat(board - 1, line - 1, status) : VX_ERR_RANGE;
  vexa::Log().Writef(kTrace, "VX_CheckStatusLED: Board(%d)-Line(%d): Status(%xh):Ret(%xh)", board, line,
                     status != nullptr ? *status : 0u, r);
  return r;
}

VEXA_API uint32_t VX_ClearStatusLED(int board, int line) {
  uint32_t r = CheckBoard(board, line, true);
  if (r == VX_OK) r = vexa::Boards().ClearStat(board - 1, line - 1);
  vexa::Log().Writef(kTrace, "VX_ClearStatusLED: Board(%d)-Line(%d): Ret(%xh)", board, line, r);
  return r;
}

VEXA_API uint32_t VX_GetErrorCount(int board, int line, uint16_t chkNo, uint16_t* count) {
  uint32_t r = CheckBoard(board, line, true);
  if (r == VX_OK && count == nullptr) r = VX_ERR_RANGE;
  if (r == VX_OK) {
    vexa::VXBrdMng& boards = vexa::Boards();
    // The counter is reset only once it was read: a count that could not be read gives the
    // board's code and stays on the board, never a stale count with 0 and the counts lost.
    if (chkNo == 0) {
      r = boards.GetC1CR(board - 1, line - 1, count);
      if (r == VX_OK) r = boards.SetC1CR(board - 1, line - 1, 1);
    } else if (chkNo == 1) {
      r = boards.GetC2CR(board - 1, line - 1, count);
      if (r == VX_OK) r = boards.SetC2CR(board - 1, line - 1, 1);
    } else {
      r = VX_ERR_RANGE;
    }
  }
  vexa::Log().Writef(kTrace, "VX_GetErrorCount: Board(%d)-Line(%d): ChkNo(%d): Count(%xh): Ret(%xh)", board, line,
                     chkNo, count != nullptr ? *count : 0u, r);
  return r;
}

VEXA_API uint32_t VX_InData(int board, int line, int area, int id, uint16_t* data) {
  uint32_t r = CheckBoard(board, line, true);
  if (r == VX_OK) r = data != nullptr ? vexa::Boards().Inp(board - 1, line - 1, area, id, data) : VX_ERR_RANGE;
  vexa::Log().Writef(kTrace, "VX_InpData: Board(%d)-Line(%d)-Area(%d)-Id(%d)-Data(%xh): Ret(%xh)", board, line, area,
                     id, data != nullptr ? *data : 0u, r);
  return r;
}

VEXA_API uint32_t VX_OutData(int board, int line, int area, int id, uint16_t data) {
  uint32_t r = CheckBoard(board, line, true);
  if (r == VX_OK) r = vexa::Boards().Out(board - 1, line - 1, area, id, data);
  vexa::Log().Writef(kTrace, "VX_OutData: Board(%d)-Line(%d)-Area(%d)-Id(%d)-Data(%xh): Ret(%xh)", board, line, area,
                     id, data, r);
  return r;
}

VEXA_API uint32_t VX_BoardInfo(int board, void* info) {
  uint32_t r = CheckBoard(board, 0, false);
  if (r == VX_OK) r = info != nullptr ? vexa::Boards().BoardInfo(board - 1, info) : VX_ERR_RANGE;
  vexa::Log().Writef(kTrace, "VX_BoardInfo: Board(%d): Ret(%xh)", board, r);
  return r;
}

}  // extern "C"
