// The board library's life (load, unload), its board table and the exports for identity,
// open/close, line control, memory access and board information.
#include "boards/boardlib.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "boards/board_table.h"
#include "boards/driver.h"
#include "support/platform/clock.h"
#include "support/platform/error.h"
#include "support/platform/runtime_dir.h"
#include "support/procgate.h"

namespace boards {
namespace {

// Owned from the load hook to the unload hook, so their lifetime does not depend on the
// order in which static destructors and unload hooks run.
LogFile* g_log = nullptr;
IniFile* g_ini = nullptr;
BoardObject* g_boards[kMaxBoards] = {};
const char* const g_module = kBoardTable.moduleName;

constexpr uint32_t kLineWaitMs = 100;

void CopyText(char* out, const char* text) {
  if (out) std::memcpy(out, text, std::strlen(text) + 1);
}

// Closes the device of an open board with the close detail line.
void CloseBoardDevice(BoardObject* b) {
  if (b->handle == platform::kInvalidDevice) return;
  const unsigned value = platform::DeviceHandleValue(b->handle);
  platform::CloseDevice(b->handle);
  const unsigned error = static_cast<unsigned>(platform::LastError());
  g_log->Writef(kLogDetail, "%s close: OK: <Device=%s, Handle=%u, CE=%u>", b->name, b->devicePath, value, error);
  b->handle = platform::kInvalidDevice;
}

// Finds the device whose switch shows the board number and configures its lines.
uint32_t Probe(BoardObject* b) {
  platform::DeviceHandle opened[kMaxBoards];
  int openedCount = 0;
  int taken = -1;
  for (int d = 0; d < kMaxBoards; ++d) {
    char path[260];
    DevicePath(d, path, sizeof path);
    const platform::DeviceHandle h = platform::CreateDevice(path);
    if (h == platform::kInvalidDevice) break;
    opened[openedCount++] = h;
    if (ReadSwitch(h) == b->boardNo) {
      taken = d;
      break;
    }
  }
  const int lastError = platform::LastError();
  for (int i = 0; i < openedCount; ++i) {
    if (i != taken) {
      platform::CloseDevice(opened[i]);
      continue;
    }
    b->handle = opened[i];
    b->deviceNo = i;
    for (int line = 0; line < kBoardTable.lineCount; ++line) {
      const uint16_t preset = kBoardTable.interruptPreset;
      WriteWords(b->handle, line, wire::kINT0R, 1, &preset);
      WriteWords(b->handle, line, wire::kINT1R, 1, &preset);
    }
    char section[32];
    std::snprintf(section, sizeof section, "BOARD_%d", b->boardNo);
    for (int line = 0; line < kBoardTable.lineCount; ++line) {
      char key[32];
      std::snprintf(key, sizeof key, "FullHalf_%d", line);
      const int fullHalf = g_ini->GetInt(section, key, kBoardTable.fullHalfDefault);
      std::snprintf(key, sizeof key, "Baudrate_%d", line);
      const int baudrate = g_ini->GetInt(section, key, 6);
      std::snprintf(key, sizeof key, "LongFrame_%d", line);
      const int longFrame = g_ini->GetInt(section, key, 0);
      ConfigureLine(b, line, fullHalf, baudrate, longFrame);
    }
  }
  DevicePath(b->deviceNo, b->devicePath, sizeof b->devicePath);
  if (taken < 0) {
    g_log->Writef(kLogDetail, "%s open: NG: <CE=%u>", b->name, static_cast<unsigned>(lastError));
    return kNoDevice;
  }
  g_log->Writef(kLogDetail, "%s open: OK: <Device=%s, Handle=%u>", b->name, b->devicePath,
                platform::DeviceHandleValue(b->handle));
  return kOk;
}

void FillLine(BoardObject* b, int line, uint16_t data) {
  uint16_t words[2048];
  const int count = kBoardTable.resetWordCount < 2048 ? kBoardTable.resetWordCount : 2048;
  for (int i = 0; i < count; ++i) words[i] = data;
  WriteWords(b->handle, line, kBoardTable.resetFirstWord, count, words);
}

void WriteScr(BoardObject* b, int line, uint16_t value) {
  WriteWords(b->handle, line, wire::kSCR, 1, &value);
  platform::SleepMs(kLineWaitMs);
}

// The log's process table, "<library>Log.Map".
void LogMapName(char* out, size_t size) { std::snprintf(out, size, "%sLog.Map", kBoardTable.libName); }

void Load() {
  g_ini = new (std::nothrow) IniFile;
  g_log = new (std::nothrow) LogFile;
  if (!g_ini || !g_log) {
    delete g_ini;
    delete g_log;
    g_ini = nullptr;
    g_log = nullptr;
    std::fprintf(stderr, "%s: out of memory at load; the library stays inert\n", kBoardTable.libName);
    return;
  }
  char name[64];
  std::snprintf(name, sizeof name, "%s.ini", kBoardTable.libName);
  g_ini->SetFile(name);
  char base[64], ini[64], map[64];
  std::snprintf(base, sizeof base, "%sLog", kBoardTable.libName);
  std::snprintf(ini, sizeof ini, "%sLog.ini", kBoardTable.libName);
  LogMapName(map, sizeof map);
  // Joining waits while another process stops the lines and leaves (see Unload).
  ProcGate gate(map);
  if (!g_log->Open(base, ini, map, 0)) {
    const int error = platform::LastError();
    const char* problem = platform::RuntimeDirProblem();
    std::fprintf(stderr, "%s: cannot open the library log %s (error %d%s%s); the library stays inert\n",
                 kBoardTable.libName, base, error, problem[0] != '\0' ? ": " : "", problem);
    delete g_log;
    delete g_ini;
    g_log = nullptr;
    g_ini = nullptr;
    return;
  }
  g_log->Writef(kLogCall, "------------------- %s.dll Service Start -------------------", kBoardTable.libName);
  for (auto& b : g_boards) b = nullptr;
}

void Unload() {
  if (!g_log) return;
  // "Am I the last", stopping the lines and leaving the log's process table are one step for
  // all processes: of several ending at once, exactly one sees itself last.
  char map[64];
  LogMapName(map, sizeof map);
  ProcGate gate(map);
  const int processes = g_log->ProcessCount();
  for (auto& b : g_boards) {
    if (!b) continue;
    if (processes == 1) {
      for (int line = 0; line < kBoardTable.lineCount; ++line) {
        FillLine(b, line, 0);
        platform::SleepMs(5);
        WriteScr(b, line, 0);
      }
    }
    CloseBoardDevice(b);
    delete b;
    b = nullptr;
  }
  g_log->Writef(kLogCall, "------------------- %s.dll Service Stop -------------------", kBoardTable.libName);
  g_log->Close();
  delete g_log;
  delete g_ini;
  g_log = nullptr;
  g_ini = nullptr;
}

__attribute__((constructor)) void OnLoad() { Load(); }
__attribute__((destructor)) void OnUnload() { Unload(); }

}  // namespace

LogFile* Log() { return g_log; }
IniFile* Ini() { return g_ini; }
BoardObject* Board(int board) { return g_log ? g_boards[board] : nullptr; }

uint32_t CheckBoard(int board, BoardObject** object) {
  if (board < 0 || board >= kBoardTable.boardCount) return kOutOfRange;
  *object = Board(board);
  return *object ? kOk : kNotOpen;
}

uint32_t CheckBoardPointer(int board, const void* pointer, BoardObject** object) {
  if (board < 0 || board >= kBoardTable.boardCount || !pointer) return kOutOfRange;
  *object = Board(board);
  return *object ? kOk : kNotOpen;
}

uint32_t CheckLine(int board, int line, BoardObject** object) {
  if (board < 0 || board >= kBoardTable.boardCount) return kOutOfRange;
  if (line < 0 || line >= kBoardTable.lineCount) return kOutOfRange;
  *object = Board(board);
  return *object ? kOk : kNotOpen;
}

uint32_t CheckLinePointer(int board, int line, const void* pointer, BoardObject** object) {
  if (board < 0 || board >= kBoardTable.boardCount) return kOutOfRange;
  if (line < 0 || line >= kBoardTable.lineCount || !pointer) return kOutOfRange;
  *object = Board(board);
  return *object ? kOk : kNotOpen;
}

void ConfigureLine(BoardObject* b, int line, int fullHalf, int baudrate, int longFrame) {
  const int code = baudrate == 3 ? 1 : baudrate == 12 ? 3 : 2;
  // In 16 bits, unsigned so that no value overflows: LongFrame gives its low 8 bits (0..7 in use).
  const uint16_t bcr = static_cast<uint16_t>(static_cast<uint32_t>(longFrame) * 256u +
                                             static_cast<uint32_t>(fullHalf) * 16u + static_cast<uint32_t>(code));
  WriteWords(b->handle, line, wire::kBCR, 1, &bcr);
  SetDuplex(b->handle, line, fullHalf);
}

}  // namespace boards

using namespace boards;

namespace {

// Log helper: every export line goes through the library log, absent while inert.
template <class... Args>
void LogLine(uint32_t type, const char* format, Args... args) {
  if (LogFile* log = Log()) log->Writef(type, format, args...);
}

// Range checks of ID arguments (0..63) and pointers come after board and line.
uint32_t CheckLineId(int board, int line, int id, const void* pointer, BoardObject** b) {
  if (board < 0 || board >= kBoardTable.boardCount) return kOutOfRange;
  if (line < 0 || line >= kBoardTable.lineCount) return kOutOfRange;
  if (id < 0 || id > 63) return kOutOfRange;
  if (!pointer) return kOutOfRange;
  *b = Board(board);
  return *b ? kOk : kNotOpen;
}

const int kAnyPointer = 0;

}  // namespace

BOARD_EXPORT void VX_boardname(char* text) { CopyText(text, kBoardTable.boardName); }
BOARD_EXPORT void VX_dllname(char* text) { CopyText(text, kBoardTable.dllName); }
BOARD_EXPORT void VX_version(char* text) { CopyText(text, kBoardTable.version); }
BOARD_EXPORT int VX_maxline() { return kBoardTable.lineCount; }

BOARD_EXPORT uint32_t VX_open(int board) {
  LogLine(kLogCall, "%s(%d) VX_open", g_module, board);
  uint32_t ret;
  if (board < 0 || board >= kBoardTable.boardCount) {
    ret = kOutOfRange;
  } else if (!Log()) {
    ret = kNoDevice;  // a library that never came up opens no board
  } else if (g_boards[board]) {
    ret = kAlreadyOpen;
  } else {
    auto* b = new (std::nothrow) BoardObject;
    if (!b) {
      ret = kNoDevice;
    } else {
      b->boardNo = board;
      b->deviceNo = board;
      std::snprintf(b->name, sizeof b->name, "%s%d", kBoardTable.objectName, board);
      g_boards[board] = b;
      ret = Probe(b);
      if (ret == kOk) {
        LogLine(kLogDetail, "%s(%d) VX_open: OK", g_module, board);
        return kOk;
      }
      CloseBoardDevice(b);
      delete b;
      g_boards[board] = nullptr;
    }
  }
  LogLine(kLogFail, "%s(%d) VX_open NG: Ret(%xh)", g_module, board, ret);
  return ret;
}

BOARD_EXPORT uint32_t VX_close(int board) {
  LogLine(kLogCall, "%s(%d) VX_close", g_module, board);
  BoardObject* b = nullptr;
  const uint32_t ret = CheckBoard(board, &b);
  if (ret != kOk) {
    LogLine(kLogFail, "%s(%d) VX_close: NG: Ret(%xh)", g_module, board, ret);
    return ret;
  }
  CloseBoardDevice(b);
  delete b;
  g_boards[board] = nullptr;
  LogLine(kLogDetail, "%s(%d) VX_close: OK", g_module, board);
  return kOk;
}

namespace {

// Shared shape of start, single start and stop: checks, SCR write, wait, log line.
uint32_t LineControl(int board, int line, int id, uint16_t (*scr)(int), const char* okText, const char* ngText) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckLineId(board, line, id, &kAnyPointer, &b);
  if (ret != kOk) {
    LogLine(kLogFail, ngText, g_module, board, line, ret);
    return ret;
  }
  WriteScr(b, line, scr(id > 63 ? 63 : id));
  LogLine(kLogCall, okText, g_module, board, line);
  return kOk;
}

}  // namespace

BOARD_EXPORT uint32_t VX_start(int board, int line, int maxId) {
  return LineControl(
      board, line, maxId, [](int id) { return static_cast<uint16_t>(id); }, "%s(%d) VX_start: Line(%d): OK",
      "%s(%d) VX_start: Line(%d): NG: Ret(%xh)");
}

BOARD_EXPORT uint32_t VX_single_start(int board, int line, int id) {
  return LineControl(
      board, line, id, [](int i) { return static_cast<uint16_t>(i * 256); }, "%s(%d) VX_single_start: Line(%d): OK",
      "%s(%d) VX_start_one: Line(%d): NG: Ret(%xh)");
}

BOARD_EXPORT uint32_t VX_stop(int board, int line) {
  return LineControl(
      board, line, 0, [](int) { return uint16_t{0}; }, "%s(%d) VX_stop: Line(%d): OK",
      "%s(%d) VX_stop: Line(%d): NG: Ret(%xh)");
}

BOARD_EXPORT uint32_t VX_reset(int board, int line, uint16_t data) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckLine(board, line, &b);
  if (ret != kOk) {
    LogLine(kLogFail, "%s(%d) VX_reset: Line(%d) Data(%d): NG: Ret(%xh)", g_module, board, line, data, ret);
    return ret;
  }
  FillLine(b, line, data);
  LogLine(kLogCall, "%s(%d) VX_reset: Line(%d) Data(%d): OK", g_module, board, line, data);
  return kOk;
}

BOARD_EXPORT uint32_t VX_check_comm(int board, int line) {
  BoardObject* b = nullptr;
  uint32_t ret = CheckLine(board, line, &b);
  if (ret == kOk) {
    uint16_t v = 0, w = 0;
    ReadWords(b->handle, line, 128, 1, &v);
    const uint16_t complement = static_cast<uint16_t>(~v);
    WriteWords(b->handle, line, 128, 1, &complement);
    ReadWords(b->handle, line, 128, 1, &w);
    ret = w == complement ? kCommKept : kOk;
  }
  LogLine(kLogCall, "%s(%d) VX_check_comm: Line(%d): Ret(%xh)", g_module, board, line, ret);
  return ret;
}

BOARD_EXPORT uint32_t VX_check_stat(int board, int line, uint16_t* status) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckLineId(board, line, 0, status, &b);
  if (ret == kOk) *status = 0;
  LogLine(kLogCall, "%s(%d) VX_check_stat -> Old Function: Line(%d)-Stat(%xh): Ret(%xh)", g_module, board, line,
          status ? *status : 0u, ret);
  return ret;
}

BOARD_EXPORT uint32_t VX_clear_stat(int board, int line) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckLine(board, line, &b);
  LogLine(kLogCall, "%s(%d) VX_clear_stat -> Old Function: Line(%d): Ret(%xh)", g_module, board, line, ret);
  return ret;
}

BOARD_EXPORT uint32_t VX_reset_hardware(int board) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckBoard(board, &b);
  if (ret == kOk) ResetHardware(b->handle);
  LogLine(kLogCall, "%s(%d) VX_reset_hardware: Ret(%xh)", g_module, board, ret);
  return ret;
}

BOARD_EXPORT uint32_t VX_inp(int board, int line, int area, int id, uint16_t* data) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckLineId(board, line, id, data, &b);
  if (ret != kOk) {
    LogLine(kLogFail, "%s(%d) VX_inp: Line(%d)-Area(%d)-Id(%d)-pData(%xh): NG: Ret(%xh)", g_module, board, line, area,
            id, data ? *data : 0u, ret);
    return ret;
  }
  ReadWords(b->handle, line, static_cast<int64_t>(area) + id, 1, data);
  LogLine(kLogCall, "%s(%d) VX_inp: Line(%d)-Area(%d)-Id(%d)-pData(%xh): OK", g_module, board, line, area, id, *data);
  return kOk;
}

BOARD_EXPORT uint32_t VX_out(int board, int line, int area, int id, uint16_t data) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckLineId(board, line, id, &kAnyPointer, &b);
  if (ret != kOk) {
    LogLine(kLogFail, "%s(%d) VX_out: Line(%d)-Area(%d)-Id(%d)-Data(%xh): NG: Ret(%xh)", g_module, board, line, area,
            id, data, ret);
    return ret;
  }
  WriteWords(b->handle, line, static_cast<int64_t>(area) + id, 1, &data);
  LogLine(kLogCall, "%s(%d) VX_out: Line(%d)-Area(%d)-Id(%d)-Data(%xh): OK", g_module, board, line, area, id, data);
  return kOk;
}

namespace {

// VX_read and VX_write: checks, one positioned transfer of `count` words, log line.
template <class Word>
uint32_t Transfer(const char* name, int board, int line, int offset, int count, Word* buffer,
                  bool (*move)(platform::DeviceHandle, int, int64_t, int, Word*)) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckLineId(board, line, 0, buffer, &b);
  if (ret != kOk) {
    LogLine(kLogFail, "%s(%d) %s: Line(%d)-Offset(%d)-Count(%d): NG: Ret(%xh)", g_module, board, name, line, offset,
            count, ret);
    return ret;
  }
  move(b->handle, line, offset, count, buffer);
  LogLine(kLogCall, "%s(%d) %s: Line(%d)-Offset(%d)-Count(%d): OK", g_module, board, name, line, offset, count);
  return kOk;
}

}  // namespace

BOARD_EXPORT uint32_t VX_read(int board, int line, int offset, int count, uint16_t* buffer) {
  return Transfer("VX_read", board, line, offset, count, buffer, ReadWords);
}

BOARD_EXPORT uint32_t VX_write(int board, int line, int offset, int count, const uint16_t* buffer) {
  return Transfer("VX_write", board, line, offset, count, buffer, WriteWords);
}

BOARD_EXPORT uint32_t VX_boardinfo(int board, void* info) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckBoardPointer(board, info, &b);
  if (ret != kOk) {
    LogLine(kLogFail, "%s(%d) VX_boardinfo: NG: Ret(%xh)", g_module, board, ret);
    return ret;
  }
  BoardInfo(b->handle, info);
  LogLine(kLogCall, "%s(%d) VX_boardinfo: OK", g_module, board);
  return kOk;
}
