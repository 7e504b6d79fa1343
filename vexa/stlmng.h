// Unit registry: the kind table, one slot per (kind, unit number), and the reading of a unit's
// section of Vexa.ini. The registry has no lock: Open and Close of a unit must not overlap other
// calls on the same unit (callers' contract).
#pragma once

#include <cstdint>

#include "include/vexa.h"
#include "support/wire/line_window.h"
#include "support/wire/unit_kinds.h"

namespace vexa {

class VXSatellite;

constexpr int kKindRows = wire::kUnitKindCount + 1;  // row 0 is never used
constexpr int kMaxUnits = wire::kMaxUnitNumber;
constexpr int kMaxIds = wire::kMaxLinkId;

class VXStlMng {
 public:
  VXStlMng() = default;
  virtual ~VXStlMng();
  VXStlMng(const VXStlMng&) = delete;
  VXStlMng& operator=(const VXStlMng&) = delete;

  int Init();
  void DestroyAll();

  // The slot of (kind, unit), or null when kind > 6 (unsigned) or unit is outside 1..1024.
  VXSatellite** Slot(int kind, int unit);

  static void ReadUnitSection(int kind, int unit, UnitConfig& config);

  // Kind-table look-ups. Names are written into 260-byte buffers.
  static void KindName(int kind, char* out);
  static void ModelName(int model, char* out);
  static int ModelIdOfName(const char* name);
  static int IsModelOfKind(int kind, int model);
  static int DefaultModel(int kind);

 private:
  VXSatellite* m_slots[kKindRows][kMaxUnits] = {};
};

}  // namespace vexa
