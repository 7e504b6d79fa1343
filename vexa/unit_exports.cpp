#include "vexa/unit_exports.h"

#include <new>

#include "support/logfile.h"
#include "vexa/dio.h"
#include "vexa/frame.h"
#include "vexa/stlmng.h"

namespace vexa {

uint32_t KindCategory(int kind) {
  switch (kind) {
    case VX_KIND_DIO: return kCatDio;
    case VX_KIND_ADA: return kCatAda;
    case VX_KIND_AXSA: return kCatAxis;
    case VX_KIND_ENC: return kCatEnc;
    case VX_KIND_SIO: return kCatSio;
    case VX_KIND_ADAC: return kCatAdac;
    default: return kCatFrame;
  }
}

namespace {

VXSatellite* MakeDio(const UnitConfig& config) { return new (std::nothrow) VXDio(config); }

// Indexed by kind; the unit classes of the other kinds are not part of this build yet.
UnitFactory g_factories[kKindRows] = {nullptr, MakeDio, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

VXSatellite* MakeUnit(int kind, const UnitConfig& config) {
  if (kind < 1 || kind >= kKindRows || g_factories[kind] == nullptr) return nullptr;
  return g_factories[kind](config);
}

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
  Log().Writef(KindCategory(kind) | kKindCall, "%s(%d)--- VX_%s_%s", kindName, unit, kindName, verb);
}

uint32_t LogEnd(int kind, int unit, const char* verb, uint32_t result) {
  char kindName[260];
  VXStlMng::KindName(kind, kindName);
  Log().Writef(KindCategory(kind) | kKindEnd, "%s(%d) VX_%s_%s End: Ret(%xh)", kindName, unit,
               kindName, verb, result);
  return result;
}

// Steps 2 to 5 of Open and OpenEx: readiness, slot, construction, Create.
uint32_t OpenFromConfig(int kind, int unit, const UnitConfig* fromCaller) {
  if (Ready() == 0) return 4;
  VXSatellite** slot = Units().Slot(kind, unit);
  if (slot == nullptr) return 9;
  if (*slot != nullptr) return 1;
  UnitConfig config;
  if (fromCaller != nullptr) {
    config = *fromCaller;
    config.kind = kind;
  } else {
    VXStlMng::ReadUnitSection(kind, unit, config);
  }
  VXSatellite* u = MakeUnit(kind, config);
  if (u == nullptr) return 6;
  *slot = u;
  const uint32_t result = static_cast<uint32_t>(u->Create());
  if (result != 0) {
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
  const int unit = config != nullptr ? config->unit : 0;
  LogEntry(kind, unit, "OpenEx");
  const uint32_t result = config != nullptr ? OpenFromConfig(kind, unit, config) : 3;
  return LogEnd(kind, unit, "OpenEx", result);
}

uint32_t CloseUnit(int kind, int unit) {
  LogEntry(kind, unit, "Close");
  uint32_t result = 0;
  VXSatellite** slot = Units().Slot(kind, unit);
  if (slot == nullptr) {
    result = 9;
  } else if (*slot == nullptr) {
    result = 2;
  } else {
    (*slot)->Destroy();
    delete *slot;
    *slot = nullptr;
  }
  return LogEnd(kind, unit, "Close", result);
}

VXSatellite* FindUnit(int kind, int unit, uint32_t* result) {
  VXSatellite** slot = Units().Slot(kind, unit);
  if (slot == nullptr) {
    *result = 9;
    return nullptr;
  }
  if (*slot == nullptr) {
    *result = 2;
    return nullptr;
  }
  return *slot;
}

}  // namespace vexa
