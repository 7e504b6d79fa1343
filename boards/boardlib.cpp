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
#include "support/wire/device_layout.h"

namespace boards {
namespace {

// Owned from the load hook to the unload hook, so their lifetime does not depend on the
// order in which static destructors and unload hooks run.
LogFile* g_log = nullptr;
IniFile* g_ini = nullptr;
BoardObject* g_boards[kMaxBoards] = {};
const char* const g_module = kBoardTable.moduleName;

constexpr uint32_t kLineWaitMs = 100;

// First-generation words of a line window: line control, status and configuration.
constexpr int kControlWord = 0;
constexpr int kStatusWord = 1024;
constexpr int kConfigWord = 1025;

// Copies the text with its NUL; the bytes copied (0 for a null pointer).
int CopyText(char* out, const char* text) {
  if (!out) return 0;
  const size_t bytes = std::strlen(text) + 1;
  std::memcpy(out, text, bytes);
  return static_cast<int>(bytes);
}

// Closes the device of an open board with the close detail line.
void CloseBoardDevice(BoardObject* b) {
  if (b->handle == platform::kInvalidDevice) return;
  const unsigned value = platform::DeviceHandleValue(b->handle);
  platform::CloseDevice(b->handle);
  const unsigned error = static_cast<unsigned>(platform::LastErrno());
  g_log->Writef(kLogDetail, "%s close: OK: <Device=%s, Handle=%u, CE=%u>", b->name, b->devicePath, value, error);
  b->handle = platform::kInvalidDevice;
}

// The library INI's settings of line k of the board: FullHalf_k, Baudrate_k, LongFrame_k.
struct LineSettings {
  int fullHalf, baudrate, longFrame;
};
LineSettings ReadLineSettings(int board, int line) {
  char section[32], key[32];
  std::snprintf(section, sizeof section, "BOARD_%d", board);
  LineSettings s{};
  std::snprintf(key, sizeof key, "FullHalf_%d", line);
  s.fullHalf = g_ini->GetInt(section, key, kBoardTable.fullHalfDefault);
  std::snprintf(key, sizeof key, "Baudrate_%d", line);
  s.baudrate = g_ini->GetInt(section, key, 6);
  std::snprintf(key, sizeof key, "LongFrame_%d", line);
  s.longFrame = g_ini->GetInt(section, key, 0);
  return s;
}

// First-generation switch word (word 1026 of line 0's window): bits 0..1 the board number, or
// -1 when any of bits 2..7 is set (a board without a switch). A word that cannot be read counts
// as no switch.
int FirstGenerationSwitch(platform::DeviceHandle h) {
  uint16_t s = 0;
  if (!ReadWords(h, 0, wire::kSwitchWord, 1, &s)) return -1;
  return (s & 0xFC) != 0 ? -1 : (s & 3);
}

// The device number of the board's device among devices 0..3, by the board type's switch rule;
// -1 when none. Every device opened on the way and not taken is closed.
int FindDevice(int board, platform::DeviceHandle* taken, int* lastError) {
  platform::DeviceHandle opened[kMaxBoards];
  int openedCount = 0;
  int found = -1;
  int position = board;  // first generation: place among the boards without a switch
  int fallback[kMaxBoards];
  int fallbackCount = 0;
  const wire::SwitchRule rule = kBoardTable.type->switchRule;
  if (rule == wire::SwitchRule::kDeviceNumber) {
    char path[260];
    DevicePath(board, path, sizeof path);
    *taken = platform::CreateDevice(path);
    *lastError = platform::LastErrno();
    return *taken == platform::kInvalidDevice ? -1 : board;
  }
  for (int d = 0; d < kMaxBoards; ++d) {
    char path[260];
    DevicePath(d, path, sizeof path);
    const platform::DeviceHandle h = platform::CreateDevice(path);
    if (h == platform::kInvalidDevice) break;
    opened[openedCount++] = h;
    if (rule == wire::SwitchRule::kSwitchWord1026) {
      const int sw = FirstGenerationSwitch(h);
      if (sw < 0) {
        fallback[fallbackCount++] = d;
        continue;
      }
      if (sw == board) {
        found = d;
        break;
      }
      if (sw < board) --position;
      continue;
    }
    if (ReadSwitch(h) == board) {
      found = d;
      break;
    }
  }
  *lastError = platform::LastErrno();
  if (found < 0 && position >= 0 && position < fallbackCount) found = fallback[position];
  for (int i = 0; i < openedCount; ++i) {
    if (i == found)
      *taken = opened[i];
    else
      platform::CloseDevice(opened[i]);
  }
  return found;
}

// Finds the board's device and sets up its lines.
uint32_t Probe(BoardObject* b) {
  if (kBoardTable.configWord) {  // read before the device is opened
    const LineSettings s = ReadLineSettings(b->boardNo, 0);
    b->fullHalf = s.fullHalf;
    b->baudrate = s.baudrate;
  }
  int lastError = 0;
  platform::DeviceHandle h = platform::kInvalidDevice;
  const int d = FindDevice(b->boardNo, &h, &lastError);
  if (d >= 0) {
    b->handle = h;
    b->deviceNo = d;
  }
  if (d >= 0 && !FirstGeneration()) {
    for (int line = 0; line < LineCount(); ++line) {
      const uint16_t preset = kBoardTable.interruptPreset;
      WriteWords(b->handle, line, wire::kINT0R, 1, &preset);
      WriteWords(b->handle, line, wire::kINT1R, 1, &preset);
    }
    for (int line = 0; line < LineCount(); ++line) {
      const LineSettings s = ReadLineSettings(b->boardNo, line);
      ConfigureLine(b, line, s.fullHalf, s.baudrate, s.longFrame);
    }
  }
  DevicePath(b->deviceNo, b->devicePath, sizeof b->devicePath);
  if (d < 0) {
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

// Line control: SCR on the second generation; control word 0 and then the status word on the
// first. Each write is followed by the fixed wait.
void WriteLineControl(BoardObject* b, int line, uint16_t value) {
  if (!FirstGeneration()) {
    WriteWords(b->handle, line, wire::kSCR, 1, &value);
    platform::SleepMs(kLineWaitMs);
    return;
  }
  WriteWords(b->handle, line, kControlWord, 1, &value);
  platform::SleepMs(kLineWaitMs);
  const uint16_t zero = 0;
  WriteWords(b->handle, line, kStatusWord, 1, &zero);
}

// The first-generation configuration word of a line: cleared, then duplex (bit 0) and speed
// (bit 1: 6, bit 2: 12, neither: 3), and 10 ms later the same with bit 3.
void ApplyConfigWord(BoardObject* b, int line) {
  const uint16_t zero = 0;
  WriteWords(b->handle, line, kConfigWord, 1, &zero);
  uint16_t w = b->fullHalf != 0 ? 1 : 0;
  w = static_cast<uint16_t>(w + (b->baudrate == 3 ? 0 : b->baudrate == 12 ? 4 : 2));
  WriteWords(b->handle, line, kConfigWord, 1, &w);
  platform::SleepMs(10);
  w = static_cast<uint16_t>(w + 8);
  WriteWords(b->handle, line, kConfigWord, 1, &w);
}

// The log's process table, "<library>Log.Map".
void LogMapName(char* out, size_t size) { std::snprintf(out, size, "%sLog.Map", LibName()); }

void Load() {
  g_ini = new (std::nothrow) IniFile;
  g_log = new (std::nothrow) LogFile;
  if (!g_ini || !g_log) {
    delete g_ini;
    delete g_log;
    g_ini = nullptr;
    g_log = nullptr;
    std::fprintf(stderr, "%s: out of memory at load; the library stays inert\n", LibName());
    return;
  }
  char name[64];
  std::snprintf(name, sizeof name, "%s.ini", LibName());
  g_ini->SetFile(name);
  char base[64], ini[64], map[64];
  std::snprintf(base, sizeof base, "%sLog", LibName());
  std::snprintf(ini, sizeof ini, "%sLog.ini", LibName());
  LogMapName(map, sizeof map);
  // Joining waits while another process stops the lines and leaves (see Unload).
  ProcGate gate(map);
  if (!g_log->Open(base, ini, map, 0)) {
    const int error = platform::LastErrno();
    const char* problem = platform::RuntimeDirProblem();
    std::fprintf(stderr, "%s: cannot open the library log %s (error %d%s%s); the library stays inert\n", LibName(),
                 base, error, problem[0] != '\0' ? ": " : "", problem);
    delete g_log;
    delete g_ini;
    g_log = nullptr;
    g_ini = nullptr;
    return;
  }
  g_log->Writef(kLogCall, "------------------- %s.dll Service Start -------------------", LibName());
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
      for (int line = 0; line < LineCount(); ++line) {
        FillLine(b, line, 0);
        platform::SleepMs(5);
        WriteLineControl(b, line, 0);
      }
    }
    CloseBoardDevice(b);
    delete b;
    b = nullptr;
  }
  g_log->Writef(kLogCall, "------------------- %s.dll Service Stop -------------------", LibName());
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
  if (board < 0 || board >= BoardCount()) return kOutOfRange;
  *object = Board(board);
  return *object ? kOk : kNotOpen;
}

uint32_t CheckBoardPointer(int board, const void* pointer, BoardObject** object) {
  if (board < 0 || board >= BoardCount() || !pointer) return kOutOfRange;
  *object = Board(board);
  return *object ? kOk : kNotOpen;
}

uint32_t CheckLine(int board, int line, BoardObject** object) {
  if (board < 0 || board >= BoardCount()) return kOutOfRange;
  if (line < 0 || line >= LineCount()) return kOutOfRange;
  *object = Board(board);
  return *object ? kOk : kNotOpen;
}

uint32_t CheckLinePointer(int board, int line, const void* pointer, BoardObject** object) {
  if (board < 0 || board >= BoardCount()) return kOutOfRange;
  if (line < 0 || line >= LineCount() || !pointer) return kOutOfRange;
  *object = Board(board);
  return *object ? kOk : kNotOpen;
}

void ConfigureLine(BoardObject* b, int line, int fullHalf, int baudrate, int longFrame) {
  const uint32_t code = baudrate == 3 ? 1 : baudrate == 12 ? 3 : 2;
  // In 16 bits, unsigned so that no value overflows: LongFrame gives its low 8 bits (0..7 in use).
  const uint32_t frame = static_cast<uint32_t>(longFrame) * 256u;
  const uint32_t duplex = kBoardTable.bcr == BcrRule::kFullHalfTimes16 ? static_cast<uint32_t>(fullHalf) * 16u
                          : fullHalf != 0                              ? 0x10u
                                                                       : 0u;
  const uint16_t bcr = static_cast<uint16_t>(frame + duplex + code);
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
  if (board < 0 || board >= BoardCount()) return kOutOfRange;
  if (line < 0 || line >= LineCount()) return kOutOfRange;
  if (id < 0 || id > 63) return kOutOfRange;
  if (!pointer) return kOutOfRange;
  *b = Board(board);
  return *b ? kOk : kNotOpen;
}

const int kAnyPointer = 0;

}  // namespace

BOARD_EXPORT int VX_boardname(char* text) { return CopyText(text, kBoardTable.boardName); }
BOARD_EXPORT int VX_dllname(char* text) { return CopyText(text, kBoardTable.dllName); }
BOARD_EXPORT int VX_version(char* text) { return CopyText(text, kBoardTable.version); }
BOARD_EXPORT int VX_maxline() { return LineCount(); }

BOARD_EXPORT uint32_t VX_open(int board) {
  LogLine(kLogCall, "%s(%d) VX_open", g_module, board);
  uint32_t ret;
  if (board < 0 || board >= BoardCount()) {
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

// Shared shape of start, single start and stop: checks, line control write, wait, log line.
uint32_t LineControl(int board, int line, int id, uint16_t (*scr)(int), bool start, const char* okText,
                     const char* ngText) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckLineId(board, line, id, &kAnyPointer, &b);
  if (ret != kOk) {
    LogLine(kLogFail, ngText, g_module, board, line, ret);
    return ret;
  }
  if (start && kBoardTable.configWord) ApplyConfigWord(b, line);
  WriteLineControl(b, line, scr(id > 63 ? 63 : id));
  LogLine(kLogCall, okText, g_module, board, line);
  return kOk;
}

}  // namespace

BOARD_EXPORT uint32_t VX_start(int board, int line, int maxId) {
  return LineControl(
      board, line, maxId, [](int id) { return static_cast<uint16_t>(id); }, true, "%s(%d) VX_start: Line(%d): OK",
      "%s(%d) VX_start: Line(%d): NG: Ret(%xh)");
}

BOARD_EXPORT uint32_t VX_single_start(int board, int line, int id) {
  return LineControl(
      board, line, id, [](int i) { return static_cast<uint16_t>(i * 256); }, false,
      "%s(%d) VX_single_start: Line(%d): OK", "%s(%d) VX_start_one: Line(%d): NG: Ret(%xh)");
}

BOARD_EXPORT uint32_t VX_stop(int board, int line) {
  return LineControl(
      board, line, 0, [](int) { return uint16_t{0}; }, false, "%s(%d) VX_stop: Line(%d): OK",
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
  if (!FirstGeneration()) {
    if (ret == kOk) *status = 0;
    LogLine(kLogCall, "%s(%d) VX_check_stat -> Old Function: Line(%d)-Stat(%xh): Ret(%xh)", g_module, board, line,
            status ? *status : 0u, ret);
    return ret;
  }
  if (ret == kOk) {
    ReadWords(b->handle, line, kStatusWord, 1, status);  // not examined: *status keeps what the read left
    if (kBoardTable.orStatusBits) {
      const uint16_t v = *status;
      *status = static_cast<uint16_t>(((v | (v >> 2)) & 1) | ((v & 1) << 2));
    }
  }
  LogLine(kLogCall, "%s(%d) VX_check_stat: Line(%d)-Stat(%xh): Ret(%xh)", g_module, board, line, status ? *status : 0u,
          ret);
  return ret;
}

BOARD_EXPORT uint32_t VX_clear_stat(int board, int line) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckLine(board, line, &b);
  if (!FirstGeneration()) {
    LogLine(kLogCall, "%s(%d) VX_clear_stat -> Old Function: Line(%d): Ret(%xh)", g_module, board, line, ret);
    return ret;
  }
  if (ret == kOk) {
    const uint16_t zero = 0;
    WriteWords(b->handle, line, kStatusWord, 1, &zero);
  }
  LogLine(kLogCall, "%s(%d) VX_clear_stat: Line(%d): Ret(%xh)", g_module, board, line, ret);
  return ret;
}

// First-generation PC Card: duplex and speed of line 0 for the next VX_start.
BOARD_EXPORT uint32_t VX_config(int board, int line, int fullHalf, int baudrate) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckLine(board, line, &b);
  if (ret == kOk) {
    b->fullHalf = fullHalf;
    b->baudrate = baudrate;
  }
  LogLine(kLogCall, "%s(%d) VX_config: Line(%d)-FullHalf(%d)-Baudrate(%d):Ret(%xh)", g_module, board, line, fullHalf,
          baudrate, ret);
  return ret;
}

BOARD_EXPORT uint32_t VX_reset_hardware(int board) {
  BoardObject* b = nullptr;
  const uint32_t ret = CheckBoard(board, &b);
  if (ret == kOk) ResetHardware(b->handle);
  LogLine(kLogCall, "%s(%d) VX_reset_hardware: Ret(%xh)", g_module, board, ret);
  return ret;
}

// The word functions report a driver request that failed (12) like the register functions do,
// instead of a success the caller would take a stale word for; a failed read leaves the caller's
// word or buffer as it was.
BOARD_EXPORT uint32_t VX_inp(int board, int line, int area, int id, uint16_t* data) {
  BoardObject* b = nullptr;
  uint32_t ret = CheckLineId(board, line, id, data, &b);
  if (ret == kOk && !ReadWords(b->handle, line, static_cast<int64_t>(area) + id, 1, data)) ret = kRequestFailed;
  if (ret != kOk) {
    LogLine(kLogFail, "%s(%d) VX_inp: Line(%d)-Area(%d)-Id(%d)-pData(%xh): NG: Ret(%xh)", g_module, board, line, area,
            id, data ? *data : 0u, ret);
    return ret;
  }
  LogLine(kLogCall, "%s(%d) VX_inp: Line(%d)-Area(%d)-Id(%d)-pData(%xh): OK", g_module, board, line, area, id, *data);
  return kOk;
}

BOARD_EXPORT uint32_t VX_out(int board, int line, int area, int id, uint16_t data) {
  BoardObject* b = nullptr;
  uint32_t ret = CheckLineId(board, line, id, &kAnyPointer, &b);
  if (ret == kOk && !WriteWords(b->handle, line, static_cast<int64_t>(area) + id, 1, &data)) ret = kRequestFailed;
  if (ret != kOk) {
    LogLine(kLogFail, "%s(%d) VX_out: Line(%d)-Area(%d)-Id(%d)-Data(%xh): NG: Ret(%xh)", g_module, board, line, area,
            id, data, ret);
    return ret;
  }
  LogLine(kLogCall, "%s(%d) VX_out: Line(%d)-Area(%d)-Id(%d)-Data(%xh): OK", g_module, board, line, area, id, data);
  return kOk;
}

namespace {

// VX_read and VX_write: checks, one positioned transfer of `count` words, log line.
template <class Word>
uint32_t Transfer(const char* name, int board, int line, int offset, int count, Word* buffer,
                  bool (*move)(platform::DeviceHandle, int, int64_t, int, Word*)) {
  BoardObject* b = nullptr;
  uint32_t ret = CheckLineId(board, line, 0, buffer, &b);
  if (ret == kOk && !move(b->handle, line, offset, count, buffer)) ret = kRequestFailed;
  if (ret != kOk) {
    LogLine(kLogFail, "%s(%d) %s: Line(%d)-Offset(%d)-Count(%d): NG: Ret(%xh)", g_module, board, name, line, offset,
            count, ret);
    return ret;
  }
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
