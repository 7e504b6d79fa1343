// Register access: the switch, line configuration, the CFR and GNC spaces and the register
// block of each line. One request per call (one per word for a per-word board type); 12 when
// the driver refuses it.
#include <cstdio>
#include <cstring>

#include "boards/board_table.h"
#include "boards/boardlib.h"
#include "boards/driver.h"

using namespace boards;

namespace {

// Every log line starts with this name and the board number in parentheses, as in the formats
// below.
const char* const g_module = kBoardTable.moduleName;

template <class... Args>
void LogLine(const char* format, Args... args) {
  // Log() is null when the library did not come up; the line is then dropped and the export still
  // returns its result.
  if (LogFile* log = Log()) log->Writef(kLogCall, format, args...);
}

// Only kOk reads OK: a refused check and a failed request (12) both log NG.
const char* OkNg(uint32_t ret) { return ret == kOk ? "OK" : "NG"; }

// CFR/GNC access through the caller's buffer.
uint32_t Space(int board, uint16_t* data, int offset, int size, uint32_t code, int direction, const char* format) {
  BoardObject* b = nullptr;
  // Board, pointer and open state are checked in that order; a null data pointer yields the
  // check's code and no request.
  uint32_t ret = CheckBoardPointer(board, data, &b);
  // For a board type whose driver takes no register record, RegisterRequest returns false without
  // a request, so these exports answer 12.
  if (ret == kOk) ret = RegisterRequest(b->handle, code, direction, data, offset, size) ? kOk : kRequestFailed;
  // Only the first word of the buffer is logged, whatever size was moved, and 0 when data is null.
  LogLine(format, g_module, board, data ? *data : 0u, ret, OkNg(ret));
  return ret;
}

// A register word of the line block; `name` is the register's name in the export and the log line.
uint32_t GetRegister(int board, int line, uint16_t* value, int word, const char* name) {
  BoardObject* b = nullptr;
  uint32_t ret = CheckLinePointer(board, line, value, &b);
  if (ret == kOk) ret = ReadWords(b->handle, line, word, 1, value) ? kOk : kRequestFailed;
  // A failed read leaves *value as it was, so the logged value is then the caller's own.
  LogLine("%s(%d) VX_Get%s: Line(%d) Get%s(%xh): Ret(%xh): %s", g_module, board, name, line, name, value ? *value : 0u,
          ret, OkNg(ret));
  return ret;
}

uint32_t SetRegister(int board, int line, uint16_t value, int word, const char* name) {
  BoardObject* b = nullptr;
  // The value comes by copy, so only board, line and open state are checked; the local copy is
  // what gets written.
  uint32_t ret = CheckLine(board, line, &b);
  if (ret == kOk) ret = WriteWords(b->handle, line, word, 1, &value) ? kOk : kRequestFailed;
  LogLine("%s(%d) VX_Set%s: Line(%d) Set%s(%xh): Ret(%xh): %s", g_module, board, name, line, name, value, ret,
          OkNg(ret));
  return ret;
}

}  // namespace

BOARD_EXPORT uint32_t VX_GetSw(int board, uint16_t* sw) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckBoardPointer(board, sw, &b);
  // ReadSwitch gives 0 when the driver refuses the read, and ret stays kOk, so a failure looks
  // like switch 0.
  if (ret == kOk) *sw = ReadSwitch(b->handle);
  LogLine("%s(%d) VX_GetSw: GetSw(%xH):Ret(%xh)", g_module, board, sw ? *sw : 0u, ret);
  return ret;
}

BOARD_EXPORT uint32_t VX_configAll(int board, int line, int fullHalf, int baudrate, int longFrame) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckLine(board, line, &b);
  // Only board and line are checked: ConfigureLine takes any values and returns nothing, so ret
  // never reflects the driver; a longFrame of 300 adds its low 8 bits, 44, as 44 × 256.
  if (ret == kOk) ConfigureLine(b, line, fullHalf, baudrate, longFrame);
  LogLine("%s(%d) VX_configAll: Line(%d)-FullHalf(%d)-Baudrate(%d)-LongFrame(%d):Ret(%xh)", g_module, board, line,
          fullHalf, baudrate, longFrame, ret);
  return ret;
}

BOARD_EXPORT uint32_t VX_GetCFR(int board, uint16_t* data, int offset, int size) {
  // size counts bytes, not words, and offset goes to the driver unchanged: size 4 moves data[0]
  // and data[1].
  return Space(board, data, offset, size, wire::kIoctlCfr, 0, "%s(%d) VX_GetCFR: GetCFR(%xh): Ret(%xh): %s");
}
BOARD_EXPORT uint32_t VX_SetCFR(int board, uint16_t* data, int offset, int size) {
  return Space(board, data, offset, size, wire::kIoctlCfr, 1, "%s(%d) VX_SetCFR: SetCFR(%xh): Ret(%xh): %s");
}
BOARD_EXPORT uint32_t VX_GetGNC(int board, uint16_t* data, int offset, int size) {
  return Space(board, data, offset, size, wire::kIoctlGnc, 0, "%s(%d) VX_GetGNC: GetGNC(%xh): Ret(%xh): %s");
}
BOARD_EXPORT uint32_t VX_SetGNC(int board, uint16_t* data, int offset, int size) {
  return Space(board, data, offset, size, wire::kIoctlGnc, 1, "%s(%d) VX_SetGNC: SetGNC(%xh): Ret(%xh): %s");
}

// The register words of the line block (exported as declared in boardlib.h).
uint32_t VX_GetSCR(int board, int line, uint16_t* value) { return GetRegister(board, line, value, wire::kSCR, "SCR"); }
uint32_t VX_SetSCR(int board, int line, uint16_t value) { return SetRegister(board, line, value, wire::kSCR, "SCR"); }
uint32_t VX_GetSSR(int board, int line, uint16_t* value) { return GetRegister(board, line, value, wire::kSSR, "SSR"); }
uint32_t VX_GetBAWR(int board, int line, uint16_t* value) {
  return GetRegister(board, line, value, wire::kBAWR, "BAWR");
}
uint32_t VX_GetINT0R(int board, int line, uint16_t* value) {
  return GetRegister(board, line, value, wire::kINT0R, "INT0R");
}
uint32_t VX_SetINT0R(int board, int line, uint16_t value) {
  return SetRegister(board, line, value, wire::kINT0R, "INT0R");
}
uint32_t VX_GetINT1R(int board, int line, uint16_t* value) {
  return GetRegister(board, line, value, wire::kINT1R, "INT1R");
}
uint32_t VX_SetINT1R(int board, int line, uint16_t value) {
  return SetRegister(board, line, value, wire::kINT1R, "INT1R");
}
uint32_t VX_GetC1CR(int board, int line, uint16_t* value) {
  return GetRegister(board, line, value, wire::kC1CR, "C1CR");
}
uint32_t VX_SetC1CR(int board, int line, uint16_t value) {
  return SetRegister(board, line, value, wire::kC1CR, "C1CR");
}
uint32_t VX_GetC2CR(int board, int line, uint16_t* value) {
  return GetRegister(board, line, value, wire::kC2CR, "C2CR");
}
uint32_t VX_SetC2CR(int board, int line, uint16_t value) {
  return SetRegister(board, line, value, wire::kC2CR, "C2CR");
}
// VX_SetBCR writes the word as given: unlike VX_configAll it applies no BCR rule and no duplex
// output.
uint32_t VX_GetBCR(int board, int line, uint16_t* value) { return GetRegister(board, line, value, wire::kBCR, "BCR"); }
uint32_t VX_SetBCR(int board, int line, uint16_t value) { return SetRegister(board, line, value, wire::kBCR, "BCR"); }

BOARD_EXPORT uint32_t VX_GetCORD(int board, int line, uint16_t* cord) {
  BoardObject* b = nullptr;
  uint32_t ret = CheckLinePointer(board, line, cord, &b);
  if (ret == kOk) ret = ReadWords(b->handle, line, wire::kCORD, 3, cord) ? kOk : kRequestFailed;
  // Three words are six bytes, copied into a zero-terminated seven-byte text; a zero byte among
  // them ends the logged text early, and a failed read logs the buffer's earlier bytes.
  char text[7] = {};
  if (cord) std::memcpy(text, cord, 6);
  LogLine("%s(%d) VX_GetCORD: Line(%d) GetCORD(%s): Ret(%xh): %s", g_module, board, line, text, ret, OkNg(ret));
  return ret;
}
