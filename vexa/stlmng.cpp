/*
 * Keeps a fixed table of unit kinds, each with its display name and a short list of model ids and
 * names, and a two-dimensional array of unit pointers indexed by kind and 1-based unit number. The
 * table serves both ways: name to model id when a unit's section of the ini file is read, and id
 * to name for logging. Slot gives callers direct access to the pointer cell, so they install and
 * clear units in it. DestroyAll and the destructor delete whatever the cells still hold.
 */
#include "vexa/stlmng.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/idlist.h"
#include "support/inifile.h"
#include "vexa/frame.h"
#include "vexa/satellite.h"

namespace vexa {

// ReadUnitSection parses ids into an array of idlist::kMaxIds and copies kMaxIds of them, so the
// two must match for the copy to stay in bounds.
static_assert(kMaxIds == idlist::kMaxIds);
// The published kind and area numbers of vexa.h are the link's.
static_assert(VX_KIND_DIO == wire::kUnitDio && VX_KIND_ADA == wire::kUnitAda && VX_KIND_AXSA == wire::kUnitAxsa &&
              VX_KIND_ENC == wire::kUnitEnc && VX_KIND_SIO == wire::kUnitSio && VX_KIND_ADAC == wire::kUnitAdac);
static_assert(VX_AREA_STATUS == wire::kAreaStatus && VX_AREA_OUTPUT == wire::kAreaOutput &&
              VX_AREA_INPUT == wire::kAreaInput);

namespace {

struct ModelEntry {
  int id;
  const char* name;
};

struct KindEntry {
  int kind;
  const char* name;
  // Every scan of this list stops at the id -1 entry, so that terminator must stay after the last
  // model.
  ModelEntry models[9];  // at most 8, closed by id -1
};

constexpr KindEntry kKinds[] = {
    {wire::kUnitDio, wire::UnitKindName(wire::kUnitDio), {{257, "DIO"}, {-1, nullptr}}},
    {wire::kUnitAda, wire::UnitKindName(wire::kUnitAda), {{258, "ADA"}, {-1, nullptr}}},
    {wire::kUnitAxsa, wire::UnitKindName(wire::kUnitAxsa), {{259, "AXSA"}, {-1, nullptr}}},
    {wire::kUnitEnc, wire::UnitKindName(wire::kUnitEnc), {{516, "ENCA"}, {260, "ENC"}, {-1, nullptr}}},
    {wire::kUnitSio, wire::UnitKindName(wire::kUnitSio), {{261, "SIO"}, {-1, nullptr}}},
    {wire::kUnitAdac, wire::UnitKindName(wire::kUnitAdac), {{262, "ADAC"}, {-1, nullptr}}},
};

const KindEntry* FindKind(int kind) {
  for (const KindEntry& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

// The 260-byte bound matches the callers' buffers; longer names are truncated, and a null name
// gives an empty string.
void CopyName(char* out, const char* name) { std::snprintf(out, 260, "%s", name != nullptr ? name : ""); }

}  // namespace

VXStlMng::~VXStlMng() { DestroyAll(); }

// Always returns 1; resetting the cells here does not delete units they held.
int VXStlMng::Init() {
  for (auto& row : m_slots)
    for (auto& slot : row) slot = nullptr;
  return 1;
}

void VXStlMng::DestroyAll() {
  for (auto& row : m_slots) {
    for (auto& slot : row) {
      // Each cell is nulled after delete, so a later DestroyAll or the destructor finds only
      // nulls.
      delete slot;
      slot = nullptr;
    }
  }
}

VXSatellite** VXStlMng::Slot(int kind, int unit) {
  // The unsigned cast also rejects negative kinds. Kind 0 passes and maps to the unused row.
  if (static_cast<unsigned>(kind) >= kKindRows) return nullptr;
  if (unit < 1 || unit > kMaxUnits) return nullptr;
  // Unit numbers are 1-based: unit 1 is column 0 and unit kMaxUnits is the last column.
  return &m_slots[kind][unit - 1];
}

void VXStlMng::KindName(int kind, char* out) {
  const KindEntry* k = FindKind(kind);
  CopyName(out, k != nullptr ? k->name : "");
}

void VXStlMng::ModelName(int model, char* out) {
  for (const KindEntry& k : kKinds)
    for (const ModelEntry* m = k.models; m->id != -1; ++m)
      if (m->id == model) return CopyName(out, m->name);
  CopyName(out, "");
}

// Matching ignores case, so "enca" returns 516. A name matching no model gives -1.
int VXStlMng::ModelIdOfName(const char* name) {
  for (const KindEntry& k : kKinds)
    for (const ModelEntry* m = k.models; m->id != -1; ++m)
      if (strcasecmp(m->name, name) == 0) return m->id;
  return -1;
}

// Returns the model itself when the kind lists it, else -1. For example, (kUnitEnc, 260) gives 260
// and (kUnitDio, 260) gives -1.
int VXStlMng::IsModelOfKind(int kind, int model) {
  const KindEntry* k = FindKind(kind);
  if (k == nullptr) return -1;
  for (const ModelEntry* m = k->models; m->id != -1; ++m)
    if (m->id == model) return model;
  return -1;
}

int VXStlMng::DefaultModel(int kind) {
  const KindEntry* k = FindKind(kind);
  // The first listed model is the default, so the encoder kind defaults to 516, not 260.
  return k != nullptr ? k->models[0].id : -1;
}

void VXStlMng::ReadUnitSection(int kind, int unit, UnitConfig& config) {
  char kindName[260];
  KindName(kind, kindName);
  char section[300];
  // The section is the kind's name, an underscore and the unit number.
  std::snprintf(section, sizeof section, "%s_%d", kindName, unit);
  IniFile& ini = Config();

  // The reset leaves every field unread from the file at its default.
  config = UnitConfig{};
  config.kind = kind;
  config.unit = unit;
  char text[260];
  ini.GetString(section, "Kind", "", text, sizeof text);
  config.model = ModelIdOfName(text);
  // A missing Board or Line key reads as -1, and a missing Id key parses from "-1".
  config.board = ini.GetInt(section, "Board", -1);
  config.line = ini.GetInt(section, "Line", -1);

  char ids[260];
  ini.GetString(section, "Id", "-1", ids, sizeof ids);
  int parsed[idlist::kMaxIds];
  idlist::ParseIdList(ids, parsed);
  for (int i = 0; i < kMaxIds; ++i) config.ids[i] = parsed[i];
}

}  // namespace vexa
