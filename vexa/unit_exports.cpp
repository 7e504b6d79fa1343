/*
 * Creates, looks up and destroys unit objects for the exported Open, OpenEx and Close calls, with
 * an entry and an end log line around each. Construction goes through a per-kind table of factory
 * functions that tests can replace. An open takes readiness, then a free slot, then a
 * configuration from the caller or from the unit's ini section, then a new object and its Create.
 * On a failed Create the object is destroyed and the slot emptied. FindUnit hands other exports
 * the object now held in a slot.
 */
#include "vexa/unit_exports.h"

#include <new>

#include "support/logfile.h"
#include "vexa/ada.h"
#include "vexa/adac.h"
#include "vexa/axsa.h"
#include "vexa/dio.h"
#include "vexa/enc.h"
#include "vexa/frame.h"
#include "vexa/sio.h"
#include "vexa/stlmng.h"

namespace vexa {

logtype::Category KindCategory(int kind) {
  switch (kind) {
    case VX_KIND_DIO:
      return logtype::kDio;
    case VX_KIND_ADA:
      return logtype::kAda;
    case VX_KIND_AXSA:
      return logtype::kAxis;
    case VX_KIND_ENC:
      return logtype::kEnc;
    case VX_KIND_SIO:
      return logtype::kSio;
    case VX_KIND_ADAC:
      return logtype::kAdac;
    default:
      // Kinds outside the table log under the frame category.
      return logtype::kFrame;
  }
}

namespace {

// The nothrow allocation turns an out-of-memory failure into null, which Open reports as
// VX_ERR_CREATE.
VXSatellite* MakeDio(const UnitConfig& config) { return new (std::nothrow) VXDio(config); }
VXSatellite* MakeAxsa(const UnitConfig& config) { return new (std::nothrow) VXAxsA(config); }
VXSatellite* MakeEnc(const UnitConfig& config) { return new (std::nothrow) VXEnc(config); }
VXSatellite* MakeAda(const UnitConfig& config) { return new (std::nothrow) VXAda(config); }
VXSatellite* MakeAdaC(const UnitConfig& config) { return new (std::nothrow) VXAdaC(config); }
VXSatellite* MakeSio(const UnitConfig& config) { return new (std::nothrow) VXSio(config); }

// Indexed by kind.
UnitFactory g_factories[kKindRows] = {nullptr, MakeDio, MakeAda, MakeAxsa, MakeEnc, MakeSio, MakeAdaC};

}  // namespace

VXSatellite* MakeUnit(int kind, const UnitConfig& config) {
  // Row 0, out-of-range kinds and a cleared factory all yield null.
  if (kind < 1 || kind >= kKindRows || g_factories[kind] == nullptr) return nullptr;
  return g_factories[kind](config);
}

// Passing null as factory makes later opens of that kind fail with VX_ERR_CREATE.
UnitFactory SetUnitFactory(int kind, UnitFactory factory) {
  if (kind < 1 || kind >= kKindRows) return nullptr;
  const UnitFactory previous = g_factories[kind];
  g_factories[kind] = factory;
  return previous;
}

namespace {

void LogEntry(int kind, int unit, const char* verb) {
  char kindName[260];
  VXStlMng::KindName(kind, kindName);
  Log().Writef(KindCategory(kind) | logtype::kCall, "%s(%d)--- VX_%s_%s", kindName, unit, kindName, verb);
}

// Returns result unchanged, so callers can return the logged value directly.
uint32_t LogEnd(int kind, int unit, const char* verb, uint32_t result) {
  char kindName[260];
  VXStlMng::KindName(kind, kindName);
  Log().Writef(KindCategory(kind) | logtype::kEnd, "%s(%d) VX_%s_%s End: Ret(%xh)", kindName, unit, kindName, verb,
               result);
  return result;
}

// Steps 2 to 5 of Open and OpenEx: readiness, slot, construction, Create.
uint32_t OpenFromConfig(int kind, int unit, const UnitConfig* fromCaller) {
  if (Ready() == 0) return VX_ERR_NOT_READY;
  VXSatellite** slot = Units().Slot(kind, unit);
  if (slot == nullptr) return VX_ERR_NO_UNIT;
  // A unit that is already open is left untouched.
  if (*slot != nullptr) return VX_ERR_ALREADY_OPEN;
  UnitConfig config;
  if (fromCaller != nullptr) {
    config = *fromCaller;
    // Only kind is forced from the argument. The unit number stays as the caller gave it, and
    // OpenUnitEx took that same number for the slot.
    config.kind = kind;
  } else {
    VXStlMng::ReadUnitSection(kind, unit, config);
  }
  VXSatellite* u = MakeUnit(kind, config);
  if (u == nullptr) return VX_ERR_CREATE;
  *slot = u;
  // The unit is already in its slot while Create runs.
  const uint32_t result = static_cast<uint32_t>(u->Create());
  if (result != VX_OK) {
    // Destroy runs before delete, and the slot is emptied so a later Open can retry.
    u->Destroy();
    delete u;
    *slot = nullptr;
  }
  return result;
}

}  // namespace

uint32_t OpenUnit(int kind, int unit) {
  LogEntry(kind, unit, "Open");
  return LogEnd(kind, unit, "Open", OpenFromConfig(kind, unit, nullptr));
}

uint32_t OpenUnitEx(int kind, const UnitConfig* config) {
  // A null config is logged with unit 0 and returns VX_ERR_RANGE without touching any slot.
  const int unit = config != nullptr ? config->unit : 0;
  LogEntry(kind, unit, "OpenEx");
  const uint32_t result = config != nullptr ? OpenFromConfig(kind, unit, config) : VX_ERR_RANGE;
  return LogEnd(kind, unit, "OpenEx", result);
}

uint32_t CloseUnit(int kind, int unit) {
  LogEntry(kind, unit, "Close");
  uint32_t result = VX_OK;
  VXSatellite** slot = Units().Slot(kind, unit);
  if (slot == nullptr) {
    result = VX_ERR_NO_UNIT;
  } else if (*slot == nullptr) {
    result = VX_ERR_NOT_OPEN;
  } else {
    (*slot)->Destroy();
    delete *slot;
    *slot = nullptr;
  }
  return LogEnd(kind, unit, "Close", result);
}

// *result is written only on failure, so the caller must preset it, as CallUnit does with VX_OK.
VXSatellite* FindUnit(int kind, int unit, uint32_t* result) {
  VXSatellite** slot = Units().Slot(kind, unit);
  if (slot == nullptr) {
    *result = VX_ERR_NO_UNIT;
    return nullptr;
  }
  if (*slot == nullptr) {
    *result = VX_ERR_NOT_OPEN;
    return nullptr;
  }
  return *slot;
}

}  // namespace vexa
