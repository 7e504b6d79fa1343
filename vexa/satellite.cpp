/*
 * Builds a unit's common state from its configuration record: 0-based board and line indexes, the
 * leading positive IDs, a display name and a model valid for its kind, then logs them. CheckInfo
 * later checks these against the board manager and takes the line's time-out factor. ReadWord and
 * WriteWord pass the stored board and line with each request.
 */
#include "vexa/satellite.h"

#include <climits>
#include <cstdio>

#include "support/logfile.h"
#include "vexa/brdmng.h"
#include "vexa/frame.h"

namespace vexa {

namespace {
// A 1-based number from a caller's record as a 0-based index; the lowest int has no index below
// it and gives -1, which the configuration check refuses like any other negative index.
int IndexOf(int number) { return number == INT_MIN ? -1 : number - 1; }
}  // namespace

VXSatellite::VXSatellite(const UnitConfig& config)
    : kind(config.kind),
      unit(config.unit),
      model(config.model),
      boardIndex(IndexOf(config.board)),
      lineIndex(IndexOf(config.line)) {
  // IDs are copied up to the first one that is not positive or up to kMaxIds, so the list
  // {5,7,0,9} gives idCount 2.
  while (idCount < kMaxIds && config.ids[idCount] > 0) {
    ids[idCount] = config.ids[idCount];
    ++idCount;
  }
  char kindName[260];
  VXStlMng::KindName(kind, kindName);
  char fullName[300];
  std::snprintf(fullName, sizeof fullName, "%s(%d)", kindName, unit);
  std::snprintf(name, sizeof name, "%.259s", fullName);
  // A model that is not of this kind is replaced by the kind's default before its name is looked
  // up.
  if (VXStlMng::IsModelOfKind(kind, model) == -1) model = VXStlMng::DefaultModel(kind);
  VXStlMng::ModelName(model, modelName);

  // The ID list can be long: the log cuts the line to its 256-byte limit.
  char line[1400];
  int used = std::snprintf(line, sizeof line, "%s-%s: Board(%d)-Line(%d)-UseId(%d): Id(", name, modelName, config.board,
                           config.line, idCount);
  // snprintf returns the length it wanted, so once the line is cut, used reaches the buffer size
  // and the loop stops appending.
  for (int i = 0; i < idCount && used > 0 && used < static_cast<int>(sizeof line); ++i)
    used += std::snprintf(line + used, sizeof line - used, i > 0 ? ",%d" : "%d", ids[i]);
  // The closing parenthesis is added only while room is left after the list.
  if (used > 0 && used < static_cast<int>(sizeof line) - 1) std::snprintf(line + used, sizeof line - used, ")");
  Log().Write(logtype::kFrame | logtype::kEnd, line);
}

bool VXSatellite::CheckInfo() {
  const VXBrdMng& boards = Boards();
  if (boardIndex < 0 || boardIndex >= boards.BoardCount()) return false;
  const BoardEntry* b = boards.Entry(boardIndex);
  if (b == nullptr) return false;
  // The index must fit both the board's line count and the TimeOutTimes table read below.
  if (lineIndex < 0 || lineIndex >= b->lineCount || lineIndex >= kMaxLines) return false;
  if (idCount <= 0 || ids[0] <= 0) return false;
  for (int i = 0; i < idCount; ++i)
    if (ids[i] > wire::kMaxLinkId) return false;
  timeOutTimes = b->TimeOutTimes[lineIndex];
  return true;
}

uint32_t VXSatellite::ReadWord(int area, int id, uint16_t* data) {
  return Boards().Inp(boardIndex, lineIndex, area, id, data);
}

uint32_t VXSatellite::WriteWord(int area, int id, uint16_t data) {
  return Boards().Out(boardIndex, lineIndex, area, id, data);
}

uint32_t VXSatellite::ReadCondition(int count, uint32_t* condition) {
  uint32_t bits = 0;
  for (int i = 0; i < count; ++i) {
    uint16_t word = 0;
    // The first refused read returns its code at once, and the bits gathered so far are dropped.
    if (const uint32_t r = ReadWord(AreaStatus, ids[i], &word)) return r;
    bits |= word;
  }
  *condition = bits;
  return VX_OK;
}

}  // namespace vexa
