/*
 * Init does all the setup. For each board section it copies the settings into m_boards, then
 * either reuses the function table of the nearest earlier board that maps to the same library, or
 * loads the library and looks up every function, and then opens the board. Lines are reset and
 * started only after every board opened, and only in the first process. Each later access runs the
 * range, loaded and opened checks, then calls the library with libBoardNo, the board's number
 * inside that library, not its index here. UnloadAll frees only the libraries that entries loaded
 * themselves.
 */
#include "vexa/brdmng.h"

#include <cstdio>
#include <cstring>

#include "include/vexa.h"
#include "support/inifile.h"
#include "support/line_timing.h"
#include "support/logfile.h"
#include "support/platform/clock.h"
#include "support/platform/dynlib.h"
#include "support/wire/board_types.h"
#include "support/wire/library_name.h"
#include "vexa/frame.h"

namespace vexa {
namespace {

constexpr uint32_t kLoadOk = logtype::kFrame | logtype::kEnd;   // 0x104
constexpr uint32_t kLoadNg = logtype::kFrame | logtype::kFail;  // 0x101

// The function set a library must export: the whole Kind text chooses it, case-sensitively, so
// other spellings get the set every board library has.
int RequiredSet(const char* kind) {
  if (std::strcmp(kind, wire::BoardTypeName(wire::BoardType::VX20Mst)) == 0) return 40;
  if (std::strcmp(kind, wire::BoardTypeName(wire::BoardType::VX20Pcc)) == 0) return 35;
  return 18;
}

// True when each function whose set number is at most the Kind's required set was found; a
// function listed with set 35 is needed by VX20Pcc and VX20Mst boards but by no other kind.
bool HasRequiredSet(const BoardEntry& b) {
  const int required = RequiredSet(b.Kind);
  bool complete = true;
// Expands once per entry of the list, so an entry added to board_functions.def is checked here
// with no change.
#define BOARD_FUNCTION(name, result, parameters, set) \
  if (set <= required && b.functions.name == nullptr) complete = false;
#include "support/wire/board_functions.def"
#undef BOARD_FUNCTION
  return complete;
}

// Looks every function up, in the order of the list.
void LookUpFunctions(void* library, BoardFunctions& functions) {
#define BOARD_FUNCTION(name, result, parameters, set) \
  functions.name = reinterpret_cast<decltype(functions.name)>(platform::GetProcAddress(library, #name));
#include "support/wire/board_functions.def"
#undef BOARD_FUNCTION
}

}  // namespace

VXBrdMng::~VXBrdMng() { UnloadAll(); }

// Gives an entry for any index below kMaxBoards, including one at or beyond BoardCount, which
// still holds the defaults.
const BoardEntry* VXBrdMng::Entry(int board) const {
  return (board >= 0 && board < kMaxBoards) ? &m_boards[board] : nullptr;
}

void VXBrdMng::TakeBoardSection(int i, const vexaini::BoardSection& section) {
  BoardEntry& b = m_boards[i];
  // A Kind longer than 259 characters is cut to fit and stays terminated; the library is then
  // looked up by the cut text.
  std::snprintf(b.Kind, sizeof b.Kind, "%s", section.kind.c_str());
  b.ID_Address = section.idAddress;
  for (int k = 0; k < kMaxLines; ++k) {
    b.StlMax[k] = section.stlMax[k];
    b.TimeOutTimes[k] = line_timing::EffectiveTimeOutTimes(section.timeOutTimes[k]);
  }
}

// Searches backward, so the nearest earlier board is found: with kinds A, B, A, A, board 2 finds
// board 0 and board 3 finds board 2, which numbers the three A boards 0, 1, 2 within their
// library.
int VXBrdMng::FindSameKind(int i) const {
  for (int j = i - 1; j >= 0; --j)
    if (m_boards[j].Kind[0] != '\0' && wire::SameBoardLibrary(m_boards[j].Kind, m_boards[i].Kind)) return j;
  return -1;
}

// The board that loads a library is number 0 within it. On either failure loaded stays 0, so
// OpenBoard then gives VX_ERR_NOT_LOADED and Init returns 0.
int VXBrdMng::LoadBoardLibrary(int i) {
  BoardEntry& b = m_boards[i];
  b.hLibrary = platform::LoadLibraryByName(b.Kind);
  if (b.hLibrary == nullptr) {
    Log().Writef(kLoadNg, "Board(%d) DLL Func: Load: NG", i + 1);
    return 0;
  }
  LookUpFunctions(b.hLibrary, b.functions);
  if (!HasRequiredSet(b)) {
    Log().Writef(kLoadNg, "Board(%d) DLL Func: Load: NG", i + 1);
    return 0;
  }
  b.libBoardNo = 0;
  // Asked once per library; boards sharing it copy this count.
  b.lineCount = b.functions.VX_maxline();
  b.loaded = 1;
  Log().Writef(kLoadOk, "Board(%d)-%s(%d) DLL Func: Load: OK", i + 1, b.Kind, b.libBoardNo + 1);
  return 1;
}

int VXBrdMng::ShareBoardLibrary(int j, int i) {
  const BoardEntry& from = m_boards[j];
  BoardEntry& b = m_boards[i];
  // A failed earlier board fails this one too, and through FindSameKind every later board of that
  // library in turn.
  if (!from.loaded) {
    Log().Writef(kLoadNg, "Board(%d) DLL Func: Copy form Board(%d): NG", i + 1, j + 1);
    return 0;
  }
  b.functions = from.functions;
  // Checked against this board's own Kind, not the earlier board's.
  if (!HasRequiredSet(b)) {
    Log().Writef(kLoadNg, "Board(%d) DLL Func: Copy form Board(%d): NG", i + 1, j + 1);
    return 0;
  }
  b.libBoardNo = from.libBoardNo + 1;
  b.lineCount = from.lineCount;
  b.loaded = 1;
  Log().Writef(kLoadOk, "Board(%d)-%s(%d) DLL Func: Copy form Board(%d):OK", i + 1, b.Kind, b.libBoardNo + 1, j + 1);
  return 1;
}

// opened is set only on VX_OK; the result is logged with the success log type whatever it is.
uint32_t VXBrdMng::OpenBoard(int i) {
  if (i < 0 || i >= m_boardCount || i >= kMaxBoards) return VX_ERR_RANGE;
  BoardEntry& b = m_boards[i];
  if (!b.loaded) return VX_ERR_NOT_LOADED;
  const uint32_t r = b.functions.VX_open(b.libBoardNo);
  if (r == VX_OK) b.opened = 1;
  Log().Writef(kLoadOk, "Board(%d) Open: Ret(%xh)", i + 1, r);
  return r;
}

uint32_t VXBrdMng::StartLine(int i, int k, int max) {
  if (i < 0 || i >= m_boardCount || i >= kMaxBoards) return VX_ERR_RANGE;
  BoardEntry& b = m_boards[i];
  // The line is checked against both the library's count and kMaxLines, so a library reporting
  // more lines is cut to the array size.
  if (k < 0 || k >= b.lineCount || k >= kMaxLines) return VX_ERR_RANGE;
  if (!b.loaded) return VX_ERR_NOT_LOADED;
  if (!b.opened) return VX_ERR_NOT_READY;
  b.functions.VX_reset(b.libBoardNo, k, 0);
  const uint64_t waitMs = line_timing::LineStartWaitMs(b.TimeOutTimes[k]);  // at most 2 s
  if (waitMs > 0) platform::SleepMs(static_cast<uint32_t>(waitMs));
  const uint32_t r = b.functions.VX_start(b.libBoardNo, k, max);
  // Only VX_start's result marks the line started; VX_reset's result is not checked.
  if (r == VX_OK) b.lineStarted[k] = 1;
  Log().Writef(kLoadOk, "Board(%d) Start: Line(%d)-Max(%d): Ret(%xh)", i + 1, k + 1, max, r);
  return r;
}

// A count above kMaxBoards returns 0 before any entry is touched. Every board is tried even after
// one fails, and any board left unopened returns 0 before a line is started. Later processes, and
// a file with no boards, return 1 once the boards opened, without starting lines.
int VXBrdMng::Init() {
  const vexaini::BoardPart part = vexaini::ReadBoardPartFile(vexa::Config().Path());
  m_boardCount = part.boardCount;
  if (m_boardCount > kMaxBoards) return 0;

  bool allOpened = true;
  for (int i = 0; i < m_boardCount; ++i) {
    TakeBoardSection(i, part.boards[static_cast<size_t>(i)]);
    const int j = FindSameKind(i);
    if (j >= 0)
      ShareBoardLibrary(j, i);
    else
      LoadBoardLibrary(i);
    OpenBoard(i);
    if (!m_boards[i].opened) allOpened = false;
  }
  if (!allOpened) return 0;
  if (m_boardCount <= 0 || !Log().IsFirstProcess()) return 1;

  bool allStarted = true;
  for (int i = 0; i < m_boardCount; ++i) {
    BoardEntry& b = m_boards[i];
    for (int k = 0; k < b.lineCount && k < kMaxLines; ++k) {
      // A StlMax of 0 or below (the default is -1) leaves the line unstarted and does not count
      // against the result.
      if (b.loaded && b.opened && b.StlMax[k] > 0) {
        StartLine(i, k, b.StlMax[k]);
        if (!b.lineStarted[k]) allStarted = false;
      }
    }
  }
  return allStarted ? 1 : 0;
}

// Sharing boards have no handle, so each library is freed once, through the board that loaded it.
// Every entry is marked unloaded, after which its accesses give VX_ERR_NOT_LOADED; opened is left
// as it was.
void VXBrdMng::UnloadAll() {
  for (int i = 0; i < m_boardCount && i < kMaxBoards; ++i) {
    BoardEntry& b = m_boards[i];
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
  if (board < 0 || board >= m_boardCount || board >= kMaxBoards) return VX_ERR_RANGE;
  const BoardEntry& b = m_boards[board];
  if (!b.loaded) return VX_ERR_NOT_LOADED;
  if (!b.opened) return VX_ERR_NOT_READY;
  return VX_OK;
}

uint32_t VXBrdMng::CheckAccess(int board, int line) const {
  if (board < 0 || board >= m_boardCount || board >= kMaxBoards) return VX_ERR_RANGE;
  const BoardEntry& b = m_boards[board];
  // lineCount stays -1 on a board whose library never loaded, so any line there gives VX_ERR_RANGE
  // rather than VX_ERR_NOT_LOADED.
  if (line < 0 || line >= b.lineCount) return VX_ERR_RANGE;
  if (!b.loaded) return VX_ERR_NOT_LOADED;
  if (!b.opened) return VX_ERR_NOT_READY;
  return VX_OK;
}

// Asks the library for the name on each call and compares the first five bytes, so any name
// beginning with LCX20 counts.
bool VXBrdMng::IsLcx20(const BoardEntry& b) const {
  char name[256] = {};
  b.functions.VX_boardname(name);
  return std::memcmp(name, "LCX20", 5) == 0;
}

uint32_t VXBrdMng::Inp(int board, int line, int area, int id, uint16_t* data) {
  // Any nonzero check result is returned as it is; the library receives libBoardNo, its own number
  // for the board.
  if (uint32_t r = CheckAccess(board, line)) return r;
  const BoardEntry& b = m_boards[board];
  return b.functions.VX_inp(b.libBoardNo, line, area, id, data);
}

uint32_t VXBrdMng::Out(int board, int line, int area, int id, uint16_t data) {
  if (uint32_t r = CheckAccess(board, line)) return r;
  const BoardEntry& b = m_boards[board];
  return b.functions.VX_out(b.libBoardNo, line, area, id, data);
}

uint32_t VXBrdMng::CheckStat(int board, int line, uint16_t* status) {
  if (uint32_t r = CheckAccess(board, line)) return r;
  const BoardEntry& b = m_boards[board];
  return b.functions.VX_check_stat(b.libBoardNo, line, status);
}

uint32_t VXBrdMng::ClearStat(int board, int line) {
  if (uint32_t r = CheckAccess(board, line)) return r;
  const BoardEntry& b = m_boards[board];
  return b.functions.VX_clear_stat(b.libBoardNo, line);
}

// Value is deduced from both the member's parameter and the argument: uint16_t* for the getters,
// uint16_t for the setters. A library lacking the register function also gives VX_ERR_NOT_LCX20.
template <class Value>
uint32_t VXBrdMng::CallLcx20(int board, int line, uint32_t (*BoardFunctions::*function)(int, int, Value), Value value) {
  if (uint32_t r = CheckAccess(board, line)) return r;
  const BoardEntry& b = m_boards[board];
  if (!IsLcx20(b) || b.functions.*function == nullptr) return VX_ERR_NOT_LCX20;
  return (b.functions.*function)(b.libBoardNo, line, value);
}

uint32_t VXBrdMng::GetC1CR(int board, int line, uint16_t* value) {
  return CallLcx20(board, line, &BoardFunctions::VX_GetC1CR, value);
}

uint32_t VXBrdMng::SetC1CR(int board, int line, uint16_t value) {
  return CallLcx20(board, line, &BoardFunctions::VX_SetC1CR, value);
}

uint32_t VXBrdMng::GetC2CR(int board, int line, uint16_t* value) {
  return CallLcx20(board, line, &BoardFunctions::VX_GetC2CR, value);
}

uint32_t VXBrdMng::SetC2CR(int board, int line, uint16_t value) {
  return CallLcx20(board, line, &BoardFunctions::VX_SetC2CR, value);
}

uint32_t VXBrdMng::BoardInfo(int board, void* info) {
  // Needs only the board checks, not a line.
  if (uint32_t r = CheckBoardOnly(board)) return r;
  const BoardEntry& b = m_boards[board];
  return b.functions.VX_boardinfo(b.libBoardNo, info);
}

}  // namespace vexa
