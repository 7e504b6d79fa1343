// Base of every unit class: configuration, name, configuration check and word access to the
// unit's line through the board manager.
#pragma once

#include <cstdint>

#include "include/vexa.h"
#include "vexa/stlmng.h"

namespace vexa {

constexpr int AreaStatus = VX_AREA_STATUS;
constexpr int AreaOutput = VX_AREA_OUTPUT;
constexpr int AreaInput = VX_AREA_INPUT;

class VXSatellite {
 public:
  explicit VXSatellite(const UnitConfig& config);
  virtual ~VXSatellite() = default;
  VXSatellite(const VXSatellite&) = delete;
  VXSatellite& operator=(const VXSatellite&) = delete;

  // 0 when every kernel object of the unit was made; 9 when CheckInfo fails; else the unit's code.
  virtual int Create() = 0;
  // Releases whatever Create made; safe to call again.
  virtual void Destroy() = 0;
  virtual bool CheckInfo();

  uint32_t ReadWord(int area, int id, uint16_t* data);
  uint32_t WriteWord(int area, int id, uint16_t data);
  // The OR of the status words of the unit's first `count` IDs. A word the board refuses gives
  // the board's code and leaves *condition as it was: a condition that could not be read must
  // never read as a healthy 0.
  uint32_t ReadCondition(int count, uint32_t* condition);

  int kind;
  int unit;
  int model;
  int boardIndex;
  int lineIndex;
  int ids[kMaxIds] = {};
  int idCount = 0;
  char name[260] = {};
  char modelName[260] = {};
  // The line's TimeOutTimes factor, 0..line_timing::kMaxTimeOutTimes: reply time-outs are
  // line_timing::ReplyTimeoutMs(timeOutTimes), at most 20 s.
  int timeOutTimes = 0;
};

}  // namespace vexa
