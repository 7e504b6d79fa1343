#include "vexa/satellite.h"

#include <cstdio>
#include <string>

#include "support/logfile.h"
#include "vexa/brdmng.h"
#include "vexa/frame.h"

VXSatellite::VXSatellite(const UnitConfig& config)
    : kind(config.kind),
      unit(config.unit),
      model(config.model),
      boardIndex(config.board - 1),
      lineIndex(config.line - 1) {
  while (idCount < kMaxIds && config.ids[idCount] > 0) {
    ids[idCount] = config.ids[idCount];
    ++idCount;
  }
  char kindName[260];
  VXStlMng::KindName(kind, kindName);
  std::snprintf(name, sizeof name, "%s(%d)", kindName, unit);
  if (VXStlMng::IsModelOfKind(kind, model) == -1) model = VXStlMng::DefaultModel(kind);
  VXStlMng::ModelName(model, modelName);

  // The ID list can be long: the log cuts the line to its 256-byte limit.
  std::string line;
  char head[600];
  std::snprintf(head, sizeof head, "%s-%s: Board(%d)-Line(%d)-UseId(%d): Id(", name, modelName,
                config.board, config.line, idCount);
  line = head;
  for (int i = 0; i < idCount; ++i) {
    if (i > 0) line += ',';
    line += std::to_string(ids[i]);
  }
  line += ')';
  vexa::Log().Write(vexa::kCatFrame | vexa::kKindEnd, line.c_str());
}

bool VXSatellite::CheckInfo() {
  const VXBrdMng& boards = vexa::Boards();
  if (boardIndex < 0 || boardIndex >= boards.BoardCount()) return false;
  const BoardEntry* b = boards.Entry(boardIndex);
  if (b == nullptr) return false;
  if (lineIndex < 0 || lineIndex >= b->lineCount || lineIndex >= kMaxLines) return false;
  if (idCount <= 0 || ids[0] <= 0) return false;
  for (int i = 0; i < idCount; ++i)
    if (ids[i] > 63) return false;
  timeOutTimes = b->TimeOutTimes[lineIndex];
  return true;
}

uint32_t VXSatellite::ReadWord(int area, int id, uint16_t* data) {
  return vexa::Boards().Inp(boardIndex, lineIndex, area, id, data);
}

uint32_t VXSatellite::WriteWord(int area, int id, uint16_t data) {
  return vexa::Boards().Out(boardIndex, lineIndex, area, id, data);
}
