/*
 * Defines the built-in board-kind and unit-type tables and the ConfigModel methods that keep the
 * layout, the model lists and the palette consistent with each other. Most board rows take their
 * library name from the link's board type names. The unit-type table is built on first use and
 * shared after that. The constructor resets the model lists, which also rebuilds the palette,
 * before it clears the layout, because the empty slot copies the first NEW model from those lists.
 * Every lookup here compares names exactly, case included.
 */
#include "config-tool/core/model.h"

#include "support/wire/board_types.h"

namespace vexacfg {

// The rows' library names are those of the link's board types, except two libraries the tool
// writes that no board library of this system bears (VX20CMst, PXR3VX).
const std::array<TBoardRec, kBoardKindCount> BoardKinds = {{
    {"", "未使用", 0, 0, 0, 0},
    {wire::BoardTypeName(wire::BoardType::VX20eMst), "1L Vexa PCI Express Ver2通信IC", 1, 1, 0, 1},
    {wire::BoardTypeName(wire::BoardType::VX20eMst), "2L Vexa PCI Express Ver2通信IC", 1, 1, 0, 2},
    {wire::BoardTypeName(wire::BoardType::VXMst02), "1L Vexa PCI Ver1通信IC", 0, 0, 0, 1},
    {wire::BoardTypeName(wire::BoardType::VXMst02), "2L Vexa PCI Ver1通信IC", 0, 0, 0, 2},
    {wire::BoardTypeName(wire::BoardType::VX20Mst), "1L Vexa PCI Ver2通信IC", 1, 1, 0, 1},
    {wire::BoardTypeName(wire::BoardType::VX20Mst), "2L Vexa PCI Ver2通信IC", 1, 1, 0, 2},
    {wire::BoardTypeName(wire::BoardType::BxVMst), "1L Vexa/Brava PCI", 0, 0, 0, 1},
    {wire::BoardTypeName(wire::BoardType::VXPcc), "1L Vexa PC Card Ver1通信IC", 1, 0, 0, 1},
    {wire::BoardTypeName(wire::BoardType::VX20Pcc), "1L Vexa PC Card Ver2通信IC", 1, 1, 0, 1},
    {wire::BoardTypeName(wire::BoardType::MVXMst), "1L MOTRIX/Vexa PCI", 1, 1, 0, 1},
    {wire::BoardTypeName(wire::BoardType::VX20Mst), "1L Vexa OpPanel拡張ﾕﾆｯﾄ", 1, 1, 1, 1},
    {wire::BoardTypeName(wire::BoardType::K1EVXMst), "1L K1 Vexa 拡張ﾎﾞｰﾄﾞ", 1, 1, 0, 1},
    {wire::BoardTypeName(wire::BoardType::K2VXMst), "1L K2 ｵﾝﾎﾞｰﾄﾞ Vexa", 1, 1, 0, 1},
    {wire::BoardTypeName(wire::BoardType::K3VXMst), "1L K3 ｵﾌﾟｼｮﾝﾎﾞｰﾄﾞ Vexa", 1, 1, 0, 1},
    {wire::BoardTypeName(wire::BoardType::K3VXMst64), "1L K3 ｵﾌﾟｼｮﾝﾎﾞｰﾄﾞ Vexa (64bit OS)", 1, 1, 0, 1},
    {"VX20CMst", "2L Vexa CPU-PCI(CPU付) Ver2通信IC", 1, 1, 1, 2},
    {"PXR3VX", "1L PX-R3 Vexa(CPU付) Ver2通信IC", 1, 1, 1, 1},
}};

// Built on the first call and kept for the whole run, so returned references never dangle; each
// row's position must match the UnitTypeIdx value of the same name.
const std::array<TStlInfoRec, kUnitTypeCount>& UnitTypes() {
  static const std::array<TStlInfoRec, kUnitTypeCount> table = {{
      {"NEW", "", 0},
      {"DIO", "1", 1},
      {"DIO4", "1", 1},
      {"DIO8", "1", 1},
      {"ADA", "1,2,3,4", 1},
      {"AXSA", "2", 3},
      {"ENC", "2", 2},
      {"ENCA", "1", 3},
      {"ADAC", "1", 1},
      {"ADAD", "1,2,3,4", 1},
      {"DIOE", "2", 1},
      {"ITG", "2,4", 1},
      {"SIO", "1,2", 4},
      {"SUB", "", 0},
  }};
  return table;
}

int FindUnitType(const std::string& name) {
  const auto& t = UnitTypes();
  // Returns the first exact match, so "dio" gives -1.
  for (int i = 0; i < kUnitTypeCount; ++i)
    if (t[i].TypeName == name) return i;
  return -1;
}

int FamilyCounterIndex(int typeIdx) {
  // For example DIO4 (2) and DIO8 (3) give 0, the same as DIO; ENCA (7) gives 5, the same as ENC;
  // ADA (4) gives 3. NEW gives -1.
  if (typeIdx == kDio4 || typeIdx == kDio8) return kDio - 1;
  if (typeIdx == kEnca) return kEnc - 1;
  return typeIdx - 1;
}

const std::string& FamilyName(int typeIdx) {
  const auto& t = UnitTypes();
  if (typeIdx == kDio4 || typeIdx == kDio8) return t[kDio].TypeName;
  if (typeIdx == kEnca) return t[kEnc].TypeName;
  // An out-of-range index gets the "NEW" name rather than failing; the reference points into the
  // static table.
  if (typeIdx < 0 || typeIdx >= kUnitTypeCount) return t[kNew].TypeName;
  return t[typeIdx].TypeName;
}

TUnitTypeInfoRec PlaceholderModel() {
  TUnitTypeInfoRec r;
  r.Model = "--";
  r.Name = "--";
  r.Type = "NON";
  return r;
}

ConfigModel::ConfigModel() {
  ResetModelLists();
  ClearLayout();
}

void ConfigModel::SetOutputFolder(const std::string& folder) {
  OutputFolder = folder;
  // "out" becomes "out/", "out/" stays as it is, and an empty folder becomes "/".
  if (OutputFolder.empty() || OutputFolder.back() != '/') OutputFolder += '/';
}

TStlRec ConfigModel::EmptySlot() const {
  TStlRec r;
  r.Info = UnitTypes()[kNew];
  // TypeIdx 0 and Head true come from TStlRec's defaults; the placeholder is used only if the NEW
  // list is empty.
  r.UnitType = ModelLists[kNew].empty() ? PlaceholderModel() : ModelLists[kNew].front();
  return r;
}

void ConfigModel::ClearLayout() {
  // Built once and copied into all 4 x 4 x 63 = 1008 slots.
  const TStlRec empty = EmptySlot();
  for (auto& board : Layout)
    for (auto& line : board)
      for (auto& slot : line) slot = empty;
  for (auto& board : UnitModules)
    for (auto& line : board)
      for (auto& names : line)
        for (int i = 0; i < kModulesPerUnit; ++i) names[i].clear();
}

void ConfigModel::BuildPalette() {
  for (int t = 0; t < kUnitTypeCount; ++t) {
    TStlRec r;
    r.TypeIdx = t;
    r.Info = UnitTypes()[t];
    // ChannelCount and UnitNo stay 0 in a template.
    r.UnitType = ModelLists[t].empty() ? PlaceholderModel() : ModelLists[t].front();
    Palette[t] = r;
  }
}

void ConfigModel::ResetModelLists() {
  // Each list gets exactly one placeholder, so no list is ever empty and EmptySlot and
  // BuildPalette always find a front entry.
  for (auto& list : ModelLists) list.assign(1, PlaceholderModel());
  ModuleList.assign(1, TModuleRec{"NEW", "未使用", 0});
  BuildPalette();
}

void ConfigModel::TakeOverBoards() {
  DocBoards = Boards;
  PageCount = CountPages();
}

int ConfigModel::CountPages() const {
  int n = 0;
  for (const auto& b : DocBoards)
    if (b.Used() && b.LineCount > 0) n += b.LineCount;
  return n;
}

const TUnitTypeInfoRec* ConfigModel::FindModel(int typeIdx, const std::string& model) const {
  if (typeIdx < 0 || typeIdx >= kUnitTypeCount) return nullptr;
  for (const auto& m : ModelLists[typeIdx])
    if (m.Model == model) return &m;
  return nullptr;
}

bool ConfigModel::AnyListHasModel(const std::string& model) const {
  for (const auto& list : ModelLists)
    for (const auto& m : list)
      if (m.Model == model) return true;
  return false;
}

}  // namespace vexacfg
