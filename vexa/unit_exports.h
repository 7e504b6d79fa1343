// What every unit export has in common: Open/OpenEx/Close with their entry and end lines, and
// the slot look-up of all other calls (9 for a unit number outside 1..1024, 2 when not open).
#pragma once

#include <cstdint>

#include "include/vexa.h"
#include "support/logfile.h"
#include "vexa/satellite.h"

namespace vexa {

// Builds the unit object of a kind from its configuration, or null when it cannot be made (no
// memory, or no class for the kind in this build).
VXSatellite* MakeUnit(int kind, const UnitConfig& config);

// The class Open builds for a kind. Each kind with a class in this build has one; tests stand a
// class of their own in for a kind. Returns the one it replaces (null for a kind outside 1..6,
// which is left alone).
using UnitFactory = VXSatellite* (*)(const UnitConfig& config);
UnitFactory SetUnitFactory(int kind, UnitFactory factory);

uint32_t OpenUnit(int kind, int unit);
uint32_t OpenUnitEx(int kind, const UnitConfig* config);
uint32_t CloseUnit(int kind, int unit);

// The open unit of (kind, unit), or null with *result set to VX_ERR_NO_UNIT or VX_ERR_NOT_OPEN.
VXSatellite* FindUnit(int kind, int unit, uint32_t* result);

// Calls op on the open unit (kind, unit) as its class Unit, or returns 9 / 2.
template <class Unit, class Op>
uint32_t CallUnit(int kind, int unit, Op&& op) {
  uint32_t result = VX_OK;
  VXSatellite* u = FindUnit(kind, unit, &result);
  if (u == nullptr) return result;
  return op(static_cast<Unit&>(*u));
}

// The log category of a unit kind.
logtype::Category KindCategory(int kind);

}  // namespace vexa

namespace vexa {
// The value behind an out-pointer for a trace line (0 for a null pointer).
template <class T>
T ValueOf(const T* p) {
  return p != nullptr ? *p : T{};
}
}  // namespace vexa
