#include "vexa/brdmng.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "support/inifile.h"
#include "support/line_timing.h"
#include "support/logfile.h"
#include "support/platform/clock.h"
#include "support/platform/dynlib.h"
#include "support/wire/board_types.h"
#include "vexa/frame.h"

using vexa::Log;

const char* const kBoardFunctionNames[kBoardFunctionCount] = {
    "VX_boardname",  "VX_dllname",   "VX_version",    "VX_maxline",      "VX_open",
    "VX_close",      "VX_start",     "VX_single_start", "VX_stop",       "VX_reset",
    "VX_check_comm", "VX_check_stat", "VX_clear_stat", "VX_reset_hardware", "VX_inp",
    "VX_out",        "VX_read",      "VX_write",      "VX_boardinfo",    "VX_GetSw",
    "VX_configAll",  "VX_GetCFR",    "VX_SetCFR",     "VX_GetGNC",       "VX_SetGNC",
    "VX_GetSCR",     "VX_SetSCR",    "VX_GetSSR",     "VX_GetBAWR",      "VX_GetINT0R",
    "VX_SetINT0R",   "VX_GetINT1R",  "VX_SetINT1R",   "VX_GetC1CR",      "VX_SetC1CR",
    "VX_GetC2CR",    "VX_SetC2CR",   "VX_GetBCR",     "VX_SetBCR",       "VX_GetCORD"};

namespace {

constexpr uint32_t kLoadOk = vexa::kCatFrame | vexa::kKindEnd;   // 0x104
constexpr uint32_t kLoadNg = vexa::kCatFrame | vexa::kKindFail;  // 0x101

// Functions a library of the 35-function set ("VX20Pcc") lacks.
constexpr bool NotInPccSet(int f) {
  return f == kFnGetSw || f == kFnGetCFR || f == kFnSetCFR || f == kFnGetGNC || f == kFnSetGNC;
}

using TextFn = void (*)(char*);
using MaxLineFn = int32_t (*)();
using BoardFn = int32_t (*)(int32_t);
using LineFn = int32_t (*)(int32_t, int32_t);
using StartFn = int32_t (*)(int32_t, int32_t, int32_t);
using ResetFn = int32_t (*)(int32_t, int32_t, uint16_t);
using LineWordPtrFn = int32_t (*)(int32_t, int32_t, uint16_t*);
using LineWordFn = int32_t (*)(int32_t, int32_t, uint16_t);
using InpFn = int32_t (*)(int32_t, int32_t, int32_t, int32_t, uint16_t*);
using OutFn = int32_t (*)(int32_t, int32_t, int32_t, int32_t, uint16_t);
using InfoFn = int32_t (*)(int32_t, void*);

template <class Fn>
Fn Function(const BoardEntry& b, BoardFunction f) {
  return reinterpret_cast<Fn>(b.functions[f]);
}

}  // namespace

VXBrdMng::~VXBrdMng() { UnloadAll(); }

const BoardEntry* VXBrdMng::Entry(int board) const {
  return (board >= 0 && board < kMaxBoards) ? &boards_[board] : nullptr;
}

bool VXBrdMng::HasRequiredSet(const BoardEntry& b) {
  // The set is chosen by the exact Kind text: other spellings get the 18-function set.
  const bool full = std::strcmp(b.Kind, wire::BoardTypeName(wire::BoardType::VX20Mst)) == 0;
  const bool pcc = std::strcmp(b.Kind, wire::BoardTypeName(wire::BoardType::VX20Pcc)) == 0;
  for (int f = 0; f < kBoardFunctionCount; ++f) {
    bool required;
    if (full)
      required = true;
    else if (pcc)
      required = !NotInPccSet(f);
    else
      required = f <= kFnBoardInfo && f != kFnSingleStart;
    if (required && b.functions[f] == nullptr) return false;
  }
  return true;
}

void VXBrdMng::ReadBoardSection(int i) {
  BoardEntry& b = boards_[i];
  IniFile& ini = vexa::Config();
  char section[32];
  std::snprintf(section, sizeof section, "Board_%d", i + 1);
  ini.GetString(section, "Kind", "", b.Kind, sizeof b.Kind);
  b.ID_Address = ini.GetInt(section, "ID_Address", 1);
  for (int n = 1; n <= kMaxLines; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "StlMax_%d", n);
    b.StlMax[n - 1] = ini.GetInt(section, key, -1);
    std::snprintf(key, sizeof key, "TimeOutTimes_%d", n);
    b.TimeOutTimes[n - 1] = line_timing::EffectiveTimeOutTimes(ini.GetInt(section, key, 1));
  }
}

int VXBrdMng::FindSameKind(int i) const {
  for (int j = i - 1; j >= 0; --j)
    if (boards_[j].Kind[0] != '\0' && strcasecmp(boards_[j].Kind, boards_[i].Kind) == 0) return j;
  return -1;
}

int VXBrdMng::LoadBoardLibrary(int i) {
  BoardEntry& b = boards_[i];
  b.hLibrary = platform::LoadLibraryByName(b.Kind);
  if (b.hLibrary == nullptr) {
    Log().Writef(kLoadNg, "Board(%d) DLL Func: Load: NG", i + 1);
    return 0;
  }
  for (int f = 0; f < kBoardFunctionCount; ++f)
    b.functions[f] = platform::GetProcAddress(b.hLibrary, kBoardFunctionNames[f]);
  if (!HasRequiredSet(b)) {
    Log().Writef(kLoadNg, "Board(%d) DLL Func: Load: NG", i + 1);
    return 0;
  }
  b.libBoardNo = 0;
  b.lineCount = Function<MaxLineFn>(b, kFnMaxLine)();
  b.loaded = 1;
  Log().Writef(kLoadOk, "Board(%d)-%s(%d) DLL Func: Load: OK", i + 1, b.Kind, b.libBoardNo + 1);
  return 1;
}

int VXBrdMng::ShareBoardLibrary(int j, int i) {
  const BoardEntry& from = boards_[j];
  BoardEntry& b = boards_[i];
  if (!from.loaded) {
    Log().Writef(kLoadNg, "Board(%d) DLL Func: Copy form Board(%d): NG", i + 1, j + 1);
    return 0;
  }
  std::memcpy(b.functions, from.functions, sizeof b.functions);
  if (!HasRequiredSet(b)) {
    Log().Writef(kLoadNg, "Board(%d) DLL Func: Copy form Board(%d): NG", i + 1, j + 1);
    return 0;
  }
  b.libBoardNo = from.libBoardNo + 1;
  b.lineCount = from.lineCount;
  b.loaded = 1;
  Log().Writef(kLoadOk, "Board(%d)-%s(%d) DLL Func: Copy form Board(%d):OK", i + 1, b.Kind,
               b.libBoardNo + 1, j + 1);
  return 1;
}

uint32_t VXBrdMng::OpenBoard(int i) {
  if (i < 0 || i >= boardCount_ || i >= kMaxBoards) return 3;
  BoardEntry& b = boards_[i];
  if (!b.loaded) return 256;
  const uint32_t r = static_cast<uint32_t>(Function<BoardFn>(b, kFnOpen)(b.libBoardNo));
  if (r == 0) b.opened = 1;
  Log().Writef(kLoadOk, "Board(%d) Open: Ret(%xh)", i + 1, r);
  return r;
}

uint32_t VXBrdMng::StartLine(int i, int k, int max) {
  if (i < 0 || i >= boardCount_ || i >= kMaxBoards) return 3;
  BoardEntry& b = boards_[i];
  if (k < 0 || k >= b.lineCount || k >= kMaxLines) return 3;
  if (!b.loaded) return 256;
  if (!b.opened) return 4;
  Function<ResetFn>(b, kFnReset)(b.libBoardNo, k, 0);
  const uint64_t waitMs = line_timing::LineStartWaitMs(b.TimeOutTimes[k]);  // at most 2 s
  if (waitMs > 0) platform::SleepMs(static_cast<uint32_t>(waitMs));
  const uint32_t r = static_cast<uint32_t>(Function<StartFn>(b, kFnStart)(b.libBoardNo, k, max));
  if (r == 0) b.lineStarted[k] = 1;
  Log().Writef(kLoadOk, "Board(%d) Start: Line(%d)-Max(%d): Ret(%xh)", i + 1, k + 1, max, r);
  return r;
}

int VXBrdMng::Init() {
  boardCount_ = vexa::Config().GetInt("VEXA", "Board", 0);
  if (boardCount_ > kMaxBoards) return 0;

  bool allOpened = true;
  for (int i = 0; i < boardCount_; ++i) {
    ReadBoardSection(i);
    const int j = FindSameKind(i);
    if (j >= 0)
      ShareBoardLibrary(j, i);
    else
      LoadBoardLibrary(i);
    OpenBoard(i);
    if (!boards_[i].opened) allOpened = false;
  }
  if (!allOpened) return 0;
  if (boardCount_ <= 0 || !Log().IsFirstProcess()) return 1;

  bool allStarted = true;
  for (int i = 0; i < boardCount_; ++i) {
    BoardEntry& b = boards_[i];
    for (int k = 0; k < b.lineCount && k < kMaxLines; ++k) {
      if (b.loaded && b.opened && b.StlMax[k] > 0) {
        StartLine(i, k, b.StlMax[k]);
        if (!b.lineStarted[k]) allStarted = false;
      }
    }
  }
  return allStarted ? 1 : 0;
}

void VXBrdMng::UnloadAll() {
  for (int i = 0; i < boardCount_ && i < kMaxBoards; ++i) {
    BoardEntry& b = boards_[i];
    if (!b.loaded) continue;
    if (b.hLibrary != nullptr) {
      platform::FreeLibrary(b.hLibrary);
      b.hLibrary = nullptr;
    }
    b.loaded = 0;
    Log().Writef(kLoadOk, "Board(%d) DLL Func: UnLoad: OK", i + 1);
  }
}

uint32_t VXBrdMng::CheckBoardOnly(int board) const {
  if (board < 0 || board >= boardCount_ || board >= kMaxBoards) return 3;
  const BoardEntry& b = boards_[board];
  if (!b.loaded) return 256;
  if (!b.opened) return 4;
  return 0;
}

uint32_t VXBrdMng::CheckAccess(int board, int line) const {
  if (board < 0 || board >= boardCount_ || board >= kMaxBoards) return 3;
  const BoardEntry& b = boards_[board];
  if (line < 0 || line >= b.lineCount) return 3;
  if (!b.loaded) return 256;
  if (!b.opened) return 4;
  return 0;
}

bool VXBrdMng::IsLcx20(const BoardEntry& b) const {
  char name[256] = {};
  Function<TextFn>(b, kFnBoardName)(name);
  return std::memcmp(name, "LCX20", 5) == 0;
}

uint32_t VXBrdMng::Inp(int board, int line, int area, int id, uint16_t* data) {
  if (uint32_t r = CheckAccess(board, line)) return r;
  const BoardEntry& b = boards_[board];
  return static_cast<uint32_t>(Function<InpFn>(b, kFnInp)(b.libBoardNo, line, area, id, data));
}

uint32_t VXBrdMng::Out(int board, int line, int area, int id, uint16_t data) {
  if (uint32_t r = CheckAccess(board, line)) return r;
  const BoardEntry& b = boards_[board];
  return static_cast<uint32_t>(Function<OutFn>(b, kFnOut)(b.libBoardNo, line, area, id, data));
}

uint32_t VXBrdMng::CheckStat(int board, int line, uint16_t* status) {
  if (uint32_t r = CheckAccess(board, line)) return r;
  const BoardEntry& b = boards_[board];
  return static_cast<uint32_t>(Function<LineWordPtrFn>(b, kFnCheckStat)(b.libBoardNo, line, status));
}

uint32_t VXBrdMng::ClearStat(int board, int line) {
  if (uint32_t r = CheckAccess(board, line)) return r;
  const BoardEntry& b = boards_[board];
  return static_cast<uint32_t>(Function<LineFn>(b, kFnClearStat)(b.libBoardNo, line));
}

uint32_t VXBrdMng::GetC1CR(int board, int line, uint16_t* value) {
  if (uint32_t r = CheckAccess(board, line)) return r;
  const BoardEntry& b = boards_[board];
  if (!IsLcx20(b) || b.functions[kFnGetC1CR] == nullptr) return 13;
  return static_cast<uint32_t>(Function<LineWordPtrFn>(b, kFnGetC1CR)(b.libBoardNo, line, value));
}

uint32_t VXBrdMng::SetC1CR(int board, int line, uint16_t value) {
  if (uint32_t r = CheckAccess(board, line)) return r;
  const BoardEntry& b = boards_[board];
  if (!IsLcx20(b) || b.functions[kFnSetC1CR] == nullptr) return 13;
  return static_cast<uint32_t>(Function<LineWordFn>(b, kFnSetC1CR)(b.libBoardNo, line, value));
}

uint32_t VXBrdMng::GetC2CR(int board, int line, uint16_t* value) {
  if (uint32_t r = CheckAccess(board, line)) return r;
  const BoardEntry& b = boards_[board];
  if (!IsLcx20(b) || b.functions[kFnGetC2CR] == nullptr) return 13;
  return static_cast<uint32_t>(Function<LineWordPtrFn>(b, kFnGetC2CR)(b.libBoardNo, line, value));
}

uint32_t VXBrdMng::SetC2CR(int board, int line, uint16_t value) {
  if (uint32_t r = CheckAccess(board, line)) return r;
  const BoardEntry& b = boards_[board];
  if (!IsLcx20(b) || b.functions[kFnSetC2CR] == nullptr) return 13;
  return static_cast<uint32_t>(Function<LineWordFn>(b, kFnSetC2CR)(b.libBoardNo, line, value));
}

uint32_t VXBrdMng::BoardInfo(int board, void* info) {
  if (uint32_t r = CheckBoardOnly(board)) return r;
  const BoardEntry& b = boards_[board];
  return static_cast<uint32_t>(Function<InfoFn>(b, kFnBoardInfo)(b.libBoardNo, info));
}
